/*
 * Builds and runs the profile page, where the player picks an avatar and a title, changes the name
 * or signs out. Choices are written to the PlayerData store, and the widgets are filled from the
 * store's record. While the page is open it owns the front's back action: opening remembers the
 * earlier binding and leaving returns it. A name change and a sign-out each wait for an answer in
 * a popup before anything is stored or dropped.
 */
#include "game/accounts/UserProfile.h"

#include "game/accounts/Auth.h"

#include "game/Services.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/IconButton.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/TitleButton.h"
#include "game/content/Fill.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

UserProfile::UserProfile(const ProfileTexts& texts, const std::vector<std::string>& titles, size_t avatars)
    : Control("UserProfile"), _texts(texts) {
    add_to_group("profile_page");
    set_variant("overlay");
    add<Label>("ProfileTitle", texts.title).set_variant("title");
    auto& header = add<HBoxContainer>("ProfileHeader");
    profile_picture = &header.add<TextureRect>("ProfilePicture");
    auto& name_title = header.add<VBoxContainer>("VBoxNameTitle");
    name_line_edit = &name_title.add<LineEdit>("NameLineEdit");
    name_line_edit->set_max_length(static_cast<int>(MAX_NAME_LENGTH));
    label_player_title = &name_title.add<Label>("LabelPlayerTitle");
    label_invalid_player_name = &name_title.add<Label>("LabelInvalidPlayerName", texts.invalid_name);
    label_invalid_player_name->set_variant("warning");
    label_invalid_player_name->hide();

    auto& tabs = add<HBoxContainer>("PageButtons");
    avatars_button = &tabs.add<Button>("AvatarsButton", texts.avatars);
    titles_button = &tabs.add<Button>("TitlesButton", texts.titles);

    avatars_page = &add<VBoxContainer>("AvatarsVBox");
    auto& grid = avatars_page->add<GridContainer>("AvatarsGrid", 4);
    // Buttons are numbered from 0, and _ready uses the same number to fetch each picture from the
    // store. A count of 0 simply leaves the grid empty.
    for (size_t i = 0; i < avatars; ++i) {
        auto& b = grid.add<IconButton>("IconButton" + std::to_string(i), static_cast<int>(i), std::string{});
        b.icon_selected.connect(*this, [this](int index) { _on_icon_selected(index); });
        icon_buttons.push_back(&b);
    }
    titles_page = &add<ScrollContainer>("TitlesScrollContainer");
    auto& list = titles_page->add<VBoxContainer>("TitlesList");
    for (size_t i = 0; i < titles.size(); ++i) {
        auto& b = list.add<TitleButton>("TitleButton" + std::to_string(i), titles[i]);
        b.title_pressed.connect(*this, [this](std::string title) { _on_title_pressed(title); });
        title_buttons.push_back(&b);
    }
    // The avatars tab is the one seen first. From here on the two tab handlers show one page and
    // hide the other, so they must be changed as a pair.
    titles_page->hide();

    auto& footer = add<HBoxContainer>("ProfileFooter");
    back_button = &footer.add<Button>("ButtonUPBack", texts.back);
    sign_out_link = &footer.add<LinkButton>("LinkButtonSignOut", texts.sign_out);

    change_name_popup = &add<Popup>("PopupChangeName");
    label_change_name = &change_name_popup->add<Label>("LabelChangeName");
    auto& name_buttons = change_name_popup->add<HBoxContainer>("ChangeNameButtons");
    auto& confirm = name_buttons.add<Button>("ButtonConfirmName", texts.change_name_confirm);
    auto& cancel = name_buttons.add<Button>("ButtonCancelName", texts.change_name_cancel);

    // The question has to exist before the connections below, which reach through it for its yes
    // and no buttons.
    sign_out_question.emplace(*this, QuestionNames{"PopupSignOut", "LabelSignOut", "SignOutButtons", "ButtonYes", "ButtonNo"},
                              texts.sign_out_question, texts.yes, texts.no);
    popup_splash = &add<Panel>("PopupSplash");
    popup_splash->add<Label>("SplashText", texts.splash);
    popup_splash->hide();

    back_button->pressed.connect(*this, [this] { _on_ButtonUPBack_pressed(); });
    avatars_button->pressed.connect(*this, [this] { _on_AvatarsButton_pressed(); });
    titles_button->pressed.connect(*this, [this] { _on_TitlesButton_pressed(); });
    sign_out_link->pressed.connect(*this, [this] { _on_LinkButtonSignOut_pressed(); });
    sign_out_question->yes().pressed.connect(*this, [this] { _on_ButtonYes_pressed(); });
    sign_out_question->no().pressed.connect(*this, [this] { _on_ButtonNo_pressed(); });
    confirm.pressed.connect(*this, [this] { _on_ButtonConfirmName_pressed(); });
    cancel.pressed.connect(*this, [this] { _on_ButtonCancelName_pressed(); });
    name_line_edit->text_changed.connect(*this, [this](std::string text) { _on_NameLineEdit_text_changed(text); });
    name_line_edit->text_entered.connect(*this, [this](std::string text) { _on_LineEdit_text_entered(text); });
    name_line_edit->focus_exited.connect(*this, [this] { _on_NameLineEdit_focus_exited(); });
    // The page has to start hidden, because show_profile_page looks at visible() to decide between
    // opening and closing; otherwise the first press would close it.
    hide();
}

void UserProfile::_ready() {
    PlayerData& store = services(*this).profile;
    for (IconButton* b : icon_buttons) b->set_icon(store.get_icon(b->index));
    update_profile_ui();
}

// Copies the stored record into the widgets. A name that was typed but not confirmed is
// overwritten by the stored one.
void UserProfile::update_profile_ui() {
    const PlayerProfile& record = services(*this).profile.record();
    name_line_edit->set_text(record.player_name);
    label_player_title->set_text(record.player_title);
    profile_picture->set_texture(services(*this).profile.get_icon(record.icon_index));
}

// Works as a toggle: a call while the page is visible leaves it by the same path as the back
// button, so the clean-up is the same either way.
void UserProfile::show_profile_page() {
    update_profile_ui();
    if (!visible()) {
        // Read before connect_back_button replaces the binding. In the other order the page would
        // remember its own action and hand that back on leaving.
        _return_to = services(*this).front.back_binding();
        show();
        connect_back_button();
    } else {
        _on_ButtonUPBack_pressed();
    }
}

void UserProfile::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_ButtonUPBack_pressed", [this] { _on_ButtonUPBack_pressed(); });
}

void UserProfile::_on_ButtonUPBack_pressed() {
    auto& s = services(*this);
    // An open question would stay on the modal stack behind a hidden page: leaving answers it "no".
    if (change_name_popup->visible()) _on_ButtonCancelName_pressed();
    if (sign_out_question->is_open()) _on_ButtonNo_pressed();
    // Ends the check that the profile button starts before it opens this page.
    s.connection.stop_check();
    s.profile.update_highest_score();
    hide();
    // Gives the back action to whoever held it when the page was opened; without this it would
    // still call the handler of a hidden page.
    s.front.hand_back_action(_return_to);
}

void UserProfile::_on_AvatarsButton_pressed() {
    avatars_page->show();
    titles_page->hide();
}

void UserProfile::_on_TitlesButton_pressed() {
    avatars_page->hide();
    titles_page->show();
}

void UserProfile::_on_icon_selected(int icon_index) {
    PlayerData& store = services(*this).profile;
    store.set_icon_index(icon_index);
    store.keep_guest_profile();
    profile_picture->set_texture(store.get_icon(icon_index));
    // The bar reads the icon index back from the store's record, so the store has to be updated
    // before this call.
    tree()->call_group<TitleBarIcon>("titlebar", [](TitleBarIcon& bar) { bar.update_profile_icon(); });
}

void UserProfile::_on_title_pressed(const std::string& title) {
    label_player_title->set_text(title);
    services(*this).profile.set_player_title(title);
    services(*this).profile.keep_guest_profile();
}

// One edit that fails the check empties the whole field, not just the last character typed. The
// warning then stays until an edit passes the check.
void UserProfile::_on_NameLineEdit_text_changed(const std::string& text) {
    if (is_valid_player_name(text)) {
        label_invalid_player_name->hide();
    } else {
        label_invalid_player_name->show();
        name_line_edit->set_text("");
    }
}

// Both Enter and loss of focus lead here, and they share one popup. The question quotes the
// field's text at this moment; nothing is stored until the confirm button reads the field again.
void UserProfile::_ask_change_name() {
    label_change_name->set_text(fill(_texts.change_name_question, {{"name", name_line_edit->text()}}));
    change_name_popup->popup_centered();
}

void UserProfile::_on_LineEdit_text_entered(const std::string&) { _ask_change_name(); }

void UserProfile::_on_NameLineEdit_focus_exited() { _ask_change_name(); }

// Our line edit has no menu of its own to close; a renderer that adds one reports it here.
void UserProfile::_on_NameLineEdit_modal_closed() { name_line_edit->set_text(services(*this).profile.record().player_name); }

void UserProfile::_on_ButtonConfirmName_pressed() {
    change_name_popup->hide();
    services(*this).profile.set_player_name(name_line_edit->text());
    services(*this).profile.keep_guest_profile();
}

// Besides closing the popup this restores the stored name, so the field never goes on showing a
// name the player turned down. Leaving the page with the question open takes this path too.
void UserProfile::_on_ButtonCancelName_pressed() {
    change_name_popup->hide();
    name_line_edit->set_text(services(*this).profile.record().player_name);
}

void UserProfile::_on_LinkButtonSignOut_pressed() { sign_out_question->ask(); }

// Also called when the page is left with the question open, so it must stay free of effects beyond
// closing it.
void UserProfile::_on_ButtonNo_pressed() { sign_out_question->close(); }

void UserProfile::_on_ButtonYes_pressed() {
    auto& s = services(*this);
    s.auth.remove_auth();
    popup_splash->show();
    sign_out_question->close();
    s.auth.logout();
    // The store forgets the account, so that the next one is neither served its record nor writes it.
    s.profile.reset();
    // Comes last, once the login is removed and the store is reset, so the restarted game does not
    // begin with the old account's record.
    s.global.restart_game();
}

}  // namespace game
