#include "game/shell/Main.h"

#include "game/Services.h"
#include "game/accounts/Auth.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/DailyChallenge.h"
#include "game/accounts/FirebaseBridge.h"
#include "game/accounts/LeaderBoardMenu.h"
#include "game/accounts/Login.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/TitleBar.h"
#include "game/accounts/UserProfile.h"
#include "game/ads/AdManager.h"
#include "game/market/BaseCity.h"
#include "game/run/Global.h"
#include "game/shell/FeedbackPage.h"
#include "game/shell/DebugTools.h"
#include "game/shell/Info.h"
#include "game/shell/StartMenu.h"
#include "game/shell/SwipeDetector.h"
#include "game/shell/Velqipedia.h"
#include "platform/Console.h"
#include "platform/DataDir.h"

namespace game {

using namespace engine;

Main::Main(const Content& content) : Control("Main") {
    set_variant("root");
    const ShellTexts& t = content.shell;
    start_menu = &add<StartMenu>(content);
    city = &add<BaseCity>(content);
    leaderboard = &add<LeaderBoardMenu>(content);
    info = &add<Info>(content.pages.info);
    // Overlays over whichever screen is in front, and the bar that opens them.
    add<Velqipedia>(content.pages.guide);
    add<UserProfile>(content.pages.profile, content.pages.titles, PlayerData::profile_pictures().size());
    add<TitleBar>(content.pages.profile);
    panel_loading = &add<Panel>("PanelLoading");
    panel_loading->set_variant("loading");
    loading_label = &panel_loading->add<Label>("LoadingLabel", t.main_loading);
    _loading_text = t.main_loading;
    _offline_text = t.main_offline_wait;
    button_play_offline = &panel_loading->add<Button>("ButtonPlayOffline", t.main_play_offline);
    button_play_offline->hide();
    panel_lost_connection = &add<Panel>("PanelLostConnection");
    panel_lost_connection->set_variant("loading");
    panel_lost_connection->add<Label>("LostConnectionLabel", t.main_lost_connection);
    panel_lost_connection->hide();
    // Above the loading panel: a failed sign-in brings it up while the panel may still be shown.
    login = &add<Login>(content);
    feedback_page = &add<FeedbackPage>(content.pages.feedback);
    notice_popup = &add<Popup>("NoticePopup");
    notice_popup->add<Label>("NoticeText", t.main_notice);
    auto& close = notice_popup->add<Button>("CloseButton", t.main_notice_close);
    add<DebugTools>();
    add<SwipeDetector>();
    add<AdManager>();
    _bridge = &add<FirebaseBridge>();
    // With a saved sign-in and no connection: how long the loading panel waits before it offers the
    // offline game, and how often the probe is restarted after that, so the sign-in still happens.
    auto_login_wait = &add<Timer>("AutoLoginWait", AUTO_LOGIN_WAIT, true);
    auto_login_probe = &add<Timer>("AutoLoginProbe", CheckNConnection::PERIOD, false);

    for (Control* screen : std::initializer_list<Control*>{city, leaderboard, info, feedback_page, login}) screen->hide();

    start_menu->start_run.connect(*this, [this] { _on_StartMenu_start_run(); });
    start_menu->restart_run.connect(*this, [this] { _on_StartMenu_restart_run(); });
    start_menu->start_daily.connect(*this, [this] { _on_StartMenu_start_daily(); });
    start_menu->show_leaderboard.connect(*this, [this] { _on_show_leaderboard(); });
    start_menu->show_info.connect(*this, [this] { _on_StartMenu_show_info(); });
    start_menu->show_feedback.connect(*this, [this] { _on_StartMenu_show_feedback(); });
    start_menu->show_login.connect(*this, [this] { _on_StartMenu_show_login(); });
    city->show_menu.connect(*this, [this] { _show_start_menu(); });
    city->exit_to_menu.connect(*this, [this] { _on_BaseCity_exit_to_menu(); });
    city->show_feedback.connect(*this, [this] { _on_BaseCity_show_feedback(); });
    info->close_page.connect(*this, [this] { _on_close_page(); });
    leaderboard->close_page.connect(*this, [this] { _on_close_page(); });
    feedback_page->close_page.connect(*this, [this] { _on_close_page(); });
    login->skip_login.connect(*this, [this] { _on_Login_skip_login(); });
    login->auth_login_succeeded.connect(*this, [this] { _on_Auth_login_succeeded(); });
    login->unverified.connect(*this, [this] { _on_Auth_unverified(); });
    // A Google sign-in through the bridge leads on as a sign-in does, from the login screen only.
    login->logged_in.connect(*this, [this] {
        if (login->visible()) _on_Auth_login_succeeded();
    });
    button_play_offline->pressed.connect(*this, [this] { _on_ButtonPlayOffline_pressed(); });
    auto_login_wait->timeout.connect(*this, [this] { _on_AutoLoginWait_timeout(); });
    auto_login_probe->timeout.connect(*this, [this] { services(*this).connection.start_check(); });
    close.pressed.connect(*this, [this] { _on_CloseButton_pressed(); });
}

void Main::_ready() {
    auto& s = services(*this);
    s.global.ready_global();
    if (s.global.resumed_run()) start_menu->offer_continue();
    s.front.set_current_scene(*start_menu);
    start_menu->connect_back_button();
    login->check_auth_file();
    login->offer_google_sign_in(*_bridge);  // the bridge is ready: it knows whether it can sign in
    s.auth.login_failed.connect(*this, [this](int code, std::string message) { _on_login_failed(code, message); });
    s.connection.connection_success.connect(*this, [this] { _on_success(); });
    s.connection.error_connection_failed.connect(*this, [this](int code, std::string message) { _on_connection_failure(code, message); });
    s.connection.error_ssl_handshake.connect(*this, [] {});
    if (s.auth.auth()) {
        // Signed in already (the screens were rebuilt): check_auth_file has taken the player on.
    } else if (!s.auth.has_saved_auth()) {
        start_menu->hide();
        panel_loading->hide();
        login->show();
    } else {
        s.front.connect_cnc_success(*this, "_auto_login", [this] { _auto_login(); });
        s.connection.start_check();
        auto_login_wait->start();
    }
}

void Main::refresh_leaderboard() {
    if (services(*this).profile.profile_loaded()) leaderboard->load_leaderboard();
}

void Main::_show_start_menu() {
    auto& s = services(*this);
    if (Control* scene = s.front.current_scene()) scene->hide();
    start_menu->show();
    start_menu->connect_back_button();
    s.front.set_current_scene(*start_menu);
    s.connection.stop_check();
    s.daily.load_board();
}

void Main::_enter_city() {
    start_menu->hide();
    city->show();
    city->connect_back_button();
    auto& s = services(*this);
    s.front.set_current_scene(*city);
    if (!s.profile.get_player_UID().empty()) city->load_player_name();
}

void Main::_on_StartMenu_start_run() { _enter_city(); }

void Main::_on_StartMenu_restart_run() {
    services(*this).global.reset_game();
    _enter_city();
}

void Main::_on_StartMenu_start_daily() {
    services(*this).daily.start();
    _enter_city();
}

void Main::_on_show_leaderboard() {
    start_menu->hide();
    leaderboard->show();
    leaderboard->connect_back_button();
    services(*this).front.set_current_scene(*leaderboard);
}

void Main::_on_StartMenu_show_info() {
    start_menu->hide();
    info->show();
    info->connect_back_button();
    services(*this).front.set_current_scene(*info);
}

// The feedback page and the login screen leave current_scene alone, so an overlay closed over
// them hands the back action to the screen that was in front before.
void Main::_on_StartMenu_show_feedback() {
    start_menu->hide();
    feedback_page->connect_back_button();
    feedback_page->show();
}

void Main::_on_StartMenu_show_login() {
    start_menu->hide();
    login->show();
}

void Main::_on_BaseCity_exit_to_menu() {
    start_menu->reset_start_menu();
    _show_start_menu();
}

void Main::_on_BaseCity_show_feedback() {
    city->hide();
    start_menu->reset_start_menu();
    feedback_page->connect_back_button();
    feedback_page->show();
}

void Main::_on_Login_skip_login() {
    login->hide();
    _show_start_menu();
    panel_loading->hide();
    notice_popup->popup_centered();
}

void Main::_on_Auth_login_succeeded() {
    login->hide();
    start_menu->show();
    start_menu->connect_back_button();
    start_menu->hide_login_button();
    panel_loading->hide();
    _end_offline_wait();
    services(*this).daily.load_board();  // with the player's own rank now
}

void Main::_on_Auth_unverified() {
    // A saved sign-in of an address not yet verified: the login screen says what to do, instead of the
    // loading panel waiting for a start menu that will not come.
    if (login->visible()) return;
    start_menu->hide();
    panel_loading->hide();
    _end_offline_wait();
    login->show();
}

void Main::_on_AutoLoginWait_timeout() {
    if (!panel_loading->visible()) return;
    loading_label->set_text(_offline_text);
    button_play_offline->show();
    auto_login_probe->start();
}

void Main::_on_ButtonPlayOffline_pressed() { panel_loading->hide(); }

void Main::_end_offline_wait() {
    auto_login_wait->stop();
    auto_login_probe->stop();
    loading_label->set_text(_loading_text);
    button_play_offline->hide();
}

void Main::_on_login_failed(int, const std::string&) {
    start_menu->hide();
    login->show();
    _end_offline_wait();
}

void Main::_auto_login() {
    auto& s = services(*this);
    auto_login_probe->stop();
    // Only while nobody is signed in: a later probe of another check must not sign in again over a
    // sign-in that is there.
    if (!s.auth.auth() && s.auth.has_saved_auth()) s.auth.load_auth();
    s.connection.stop_check();
}

void Main::_on_success() { panel_lost_connection->hide(); }

void Main::_on_connection_failure(int, const std::string&) {
    auto& s = services(*this);
    if (s.profile.get_player_UID().empty()) return;
    panel_lost_connection->show();
    s.connection.start_check();
}

void Main::_on_CloseButton_pressed() { notice_popup->hide(); }

}  // namespace game
