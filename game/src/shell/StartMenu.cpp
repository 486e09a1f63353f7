#include "game/shell/StartMenu.h"

#include "engine/SceneTree.h"
#include "game/Services.h"
#include "game/run/Global.h"
#include "game/shell/DailyPanel.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

StartMenu::StartMenu(const Content& content) : Control("StartMenu"), _texts(content.shell) {
    set_variant("screen");
    const ShellTexts& t = content.shell;
    add<Label>("Title", t.start_menu_title).set_variant("title");
    auto& buttons = add<VBoxContainer>("MenuButtons");
    start_run_button = &buttons.add<Button>("StartRunButton", t.start_menu_start_run);
    restart_button = &buttons.add<Button>("RestartButton", t.start_menu_restart);
    restart_button->hide();
    leaderboards_button = &buttons.add<Button>("LeaderboardsButton", t.start_menu_leaderboards);
    options_button = &buttons.add<Button>("OptionsButton", t.start_menu_options);
    feedback_button = &buttons.add<Button>("Button", t.start_menu_feedback);
    login_link = &add<LinkButton>("LinkButton_Login", t.start_menu_login);
    auto& daily = add<DailyPanel>(t);
    daily_panel = &daily;

    quit_question.emplace(*this, QuestionNames{"PopupQuitGame", "QuitQuestion", "QuitButtons", "QuitButtonYes", "QuitButtonNo"},
                          t.start_menu_quit_question, t.start_menu_quit_yes, t.start_menu_quit_no);

    start_run_button->pressed.connect(*this, [this] { _on_StartRunButton_pressed(); });
    daily.start_daily.connect(*this, [this] { _on_DailyPanel_start_daily(); });
    daily.continue_daily.connect(*this, [this] { _on_StartRunButton_pressed(); });
    restart_button->pressed.connect(*this, [this] { _on_RestartButton_pressed(); });
    leaderboards_button->pressed.connect(*this, [this] { _on_LeaderboardsButton_pressed(); });
    options_button->pressed.connect(*this, [this] { _on_OptionsButton_pressed(); });
    feedback_button->pressed.connect(*this, [this] { _on_Button_pressed(); });
    login_link->pressed.connect(*this, [this] { _on_LinkButton_Login_pressed(); });
    quit_question->yes().pressed.connect(*this, [this] { _on_QuitButtonYes_pressed(); });
    quit_question->no().pressed.connect(*this, [this] { _on_QuitButtonNo_pressed(); });
}

void StartMenu::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_go_back", [this] { _go_back(); });
}

void StartMenu::_visibility_changed() {
    if (visible()) daily_panel->draw_if_shown();
}

void StartMenu::_go_back() {
    // With the menu hidden (the login screen binds no back of its own) the confirmation could be neither
    // seen nor answered, and an unseen modal popup would lock every control on the screen in front.
    if (!is_visible_in_tree()) {
        services(*this).console.print("Back ignored: the start menu is not in front to ask about quitting.");
        return;
    }
    // The confirmation leaves the back action here, so back again only opens it again.
    quit_question->ask();
}

void StartMenu::reset_start_menu() {
    start_run_button->set_text(_texts.start_menu_start_run);
    restart_button->hide();
}

void StartMenu::offer_continue() {
    start_run_button->set_text(_texts.start_menu_continue);
    restart_button->show();
}

void StartMenu::hide_login_button() { login_link->hide(); }

void StartMenu::_on_StartRunButton_pressed() {
    // The root has switched to the city before the caption changes.
    start_run.emit();
    offer_continue();
}

void StartMenu::_on_DailyPanel_start_daily() {
    // As Start Run: the root has switched to the city, and the run now in progress can be continued.
    start_daily.emit();
    start_run_button->set_text(_texts.start_menu_continue);
    restart_button->show();
}

void StartMenu::_on_QuitButtonYes_pressed() { tree()->request_quit(); }

void StartMenu::_on_QuitButtonNo_pressed() { quit_question->close(); }

}  // namespace game
