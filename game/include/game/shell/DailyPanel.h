#pragma once

#include "engine/Ui.h"
#include "game/content/ShellTexts.h"
#include "game/run/Front.h"

namespace game {

// The start menu's corner for the daily challenge: the button that starts today's run, the streak badge,
// how the last post went, and the day's board (its best BOARD_TOP places) with the player's own rank. Once
// today's run is posted the button opens the day's board with the player's entry; while a daily run is under
// way it goes back to it.
class DailyPanel : public engine::VBoxContainer {
public:
    explicit DailyPanel(const ShellTexts& texts);
    std::string_view type_name() const override { return "DailyPanel"; }

    engine::Signal<> start_daily;
    engine::Signal<> continue_daily;

    // Draws the streak, the post and the board as the daily challenge has them now.
    void redraw();
    // The texts held back at start, drawn once the panel is seen (its start menu shown).
    void draw_if_shown();

protected:
    void _ready() override;
    void _visibility_changed() override;

private:
    void _on_DailyButton_pressed();
    void _open_board();
    void _close_board();
    // The board's places into a list, one label per place, made once and reused: it redraws after every post.
    void _fill_places(engine::VBoxContainer& list, std::string_view name) const;

    const ShellTexts& _texts;  // the content's, which outlives every screen

    engine::Button* _daily_button = nullptr;  // "DailyButton"
    engine::Label* _streak = nullptr;         // "DailyStreak"
    engine::Label* _status = nullptr;         // "DailyStatus"
    engine::Label* _rank = nullptr;           // "DailyRank"
    engine::VBoxContainer* _top = nullptr;    // "DailyTop": one label per place, "DailyPlace1" first
    engine::Popup* _board_popup = nullptr;    // "DailyBoardPopup": the day's board once the player is on it
    engine::Label* _board_you = nullptr;      // "DailyBoardYou"
    engine::VBoxContainer* _board_places = nullptr;  // "DailyBoardPlaces": "BoardPlace1" first
    Front::BackBinding _back_before_board;
    bool _draw_pending = false;
};

}  // namespace game
