#pragma once

#include "engine/Ui.h"
#include "game/content/ShellTexts.h"

namespace game {

// The start menu's corner for the daily challenge: the button that starts today's run, the streak badge,
// how the last post went, and the day's board (its best BOARD_TOP places) with the player's own rank.
class DailyPanel : public engine::VBoxContainer {
public:
    explicit DailyPanel(const ShellTexts& texts);
    std::string_view type_name() const override { return "DailyPanel"; }

    engine::Signal<> start_daily;

    // Draws the streak, the post and the board as the daily challenge has them now.
    void redraw();

protected:
    void _ready() override;

private:
    void _on_DailyButton_pressed() { start_daily.emit(); }

    const ShellTexts& _texts;  // the content's, which outlives every screen

    engine::Button* _daily_button = nullptr;  // "DailyButton"
    engine::Label* _streak = nullptr;         // "DailyStreak"
    engine::Label* _status = nullptr;         // "DailyStatus"
    engine::Label* _rank = nullptr;           // "DailyRank"
    engine::VBoxContainer* _top = nullptr;    // "DailyTop": one label per place, "DailyPlace1" first
};

}  // namespace game
