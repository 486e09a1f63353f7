#pragma once

#include <optional>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/Content.h"

namespace game {

class DailyPanel;

// The start menu: start or continue a run, restart it, and the ways to the other screens.
class StartMenu : public engine::Control, public Screen {
public:

    explicit StartMenu(const Content& content);
    std::string_view type_name() const override { return "StartMenu"; }

private:
    const ShellTexts& _texts;  // the content's, which outlives every screen
    engine::Button* start_run_button = nullptr;     // "StartRunButton"
    engine::Button* restart_button = nullptr;       // "RestartButton"
    engine::Button* leaderboards_button = nullptr;  // "LeaderboardsButton"
    engine::Button* options_button = nullptr;       // "OptionsButton"
    engine::Button* feedback_button = nullptr;      // "Button"
    engine::LinkButton* login_link = nullptr;       // "LinkButton_Login"
    DailyPanel* daily_panel = nullptr;              // "DailyPanel"
    std::optional<engine::FadedQuestion> quit_question;  // "PopupQuitGame" over its "FadePanel"

public:
    engine::Signal<> start_run;
    engine::Signal<> restart_run;
    engine::Signal<> show_leaderboard;
    engine::Signal<> show_info;
    engine::Signal<> show_feedback;
    engine::Signal<> show_login;
    engine::Signal<> start_daily;  // today's shared run, from the daily panel

    void connect_back_button() override;
    void reset_start_menu();
    // A run is in progress (started, or kept from an earlier visit): Continue it, or Restart.
    void offer_continue();
    void hide_login_button();

protected:
    void _visibility_changed() override;

private:
    void _go_back();
    // Handlers of the screen's own controls.
    void _on_StartRunButton_pressed();
    void _on_DailyPanel_start_daily();
    void _on_RestartButton_pressed() { restart_run.emit(); }
    void _on_LeaderboardsButton_pressed() { show_leaderboard.emit(); }
    void _on_OptionsButton_pressed() { show_info.emit(); }
    void _on_Button_pressed() { show_feedback.emit(); }
    void _on_LinkButton_Login_pressed() { show_login.emit(); }
    void _on_QuitButtonYes_pressed();
    void _on_QuitButtonNo_pressed();
};

}  // namespace game
