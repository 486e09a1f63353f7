/*
 * Declares the object that moves the player between screens. It holds one pointer for each screen,
 * and its private handlers take the events that those screens, the sign-in and the connection
 * check can raise. Two timers and an offline button belong to the automatic sign-in, which has its
 * own way into the game when no connection comes. The handlers share these pointers, so a change
 * to one screen's flow can affect the others.
 */
#pragma once

#include <string>

#include "engine/Timer.h"
#include "engine/Ui.h"
#include "game/accounts/AccountCalls.h"
#include "game/content/Content.h"

namespace game {

// Forward declarations are enough here because the class holds pointers to these types; code that
// calls through the pointers needs their full headers.
class BaseCity;
class FeedbackPage;
class FirebaseBridge;
class Info;
class LeaderBoardMenu;
class Login;
class StartMenu;

// The root screen: owns every screen, shows one at a time, and switches in answer to their events.
class Main : public engine::Control, public LeaderboardRefresher {
public:
    static constexpr const char* AUTH_FILE = "user.auth";
    static constexpr double AUTO_LOGIN_WAIT = 10.0;

    explicit Main(const Content& content);
    std::string_view type_name() const override { return "Main"; }

private:
    // These plain pointers start null and free nothing when Main is destroyed, so code that runs
    // before they are assigned must not follow them.
    StartMenu* start_menu = nullptr;
    BaseCity* city = nullptr;
    LeaderBoardMenu* leaderboard = nullptr;
    Info* info = nullptr;
    Login* login = nullptr;
    FeedbackPage* feedback_page = nullptr;
    engine::Panel* panel_loading = nullptr;          // "PanelLoading"
    engine::Panel* panel_lost_connection = nullptr;  // "PanelLostConnection"
    engine::Popup* notice_popup = nullptr;           // "NoticePopup"
    engine::Label* loading_label = nullptr;
    engine::Button* button_play_offline = nullptr;  // offered when a saved sign-in waits for a connection
    engine::Timer* auto_login_wait = nullptr;
    engine::Timer* auto_login_probe = nullptr;

public:
    void refresh_leaderboard() override;

protected:
    void _ready() override;

private:
    void _show_start_menu();
    void _auto_login();
    // Handlers of the screen's own controls.
    void _on_StartMenu_start_run();
    void _on_StartMenu_restart_run();
    void _on_StartMenu_start_daily();
    void _on_show_leaderboard();
    void _on_StartMenu_show_info();
    void _on_StartMenu_show_feedback();
    void _on_StartMenu_show_login();
    void _on_BaseCity_exit_to_menu();
    void _on_BaseCity_show_feedback();
    // The handler takes no argument and cannot tell which page closed, so the way back is the
    // start menu whatever was in front before.
    void _on_close_page() { _show_start_menu(); }
    void _on_Login_skip_login();
    void _on_Auth_login_succeeded();
    void _on_Auth_unverified();
    void _on_AutoLoginWait_timeout();
    void _on_ButtonPlayOffline_pressed();
    // Auth emits the same pair with login_failed, and leaves out requests that a sign-out
    // cancelled.
    void _on_login_failed(int code, const std::string& message);
    void _on_success();
    // CheckNConnection's error_connection_failed carries this pair too: the HttpResult as a
    // number, then its name.
    void _on_connection_failure(int code, const std::string& message);
    void _on_CloseButton_pressed();
    void _enter_city();
    void _end_offline_wait();
    std::string _loading_text, _offline_text;
    FirebaseBridge* _bridge = nullptr;
};

}  // namespace game
