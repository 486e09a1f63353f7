#include "game/accounts/Login.h"

#include "game/BuildSettings.h"
#include "game/Services.h"
#include "game/accounts/Auth.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/FirebaseBridge.h"
#include "game/accounts/PlayerData.h"
#include "game/content/Fill.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Browser.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

namespace {

size_t characters(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

Login::Login(const Content& content) : Control("Login"), _texts(content.shell) {
    add_to_group("login");
    set_variant("screen");
    const ShellTexts& t = content.shell;
    add<Label>("Title", t.login_title).set_variant("title");

    auto field = [this](const char* label_name, const char* container_name, const char* edit_name, const std::string& caption,
                        Label*& label, Control*& container, LineEdit*& edit) {
        label = &add<Label>(label_name, caption);
        container = &add<HBoxContainer>(container_name);
        edit = &container->add<LineEdit>(edit_name);
    };
    _email_caption = t.login_email;
    field("EmailLabel", "EmailContainer", "EmailLineEdit", _email_caption, email_label, email_container, email_line_edit);
    field("UserNameLabel", "UserNameContainer", "UserNameLineEdit", t.login_user_name, user_name_label, user_name_container,
          user_name_line_edit);
    field("PasswordLabel", "PasswordContainer", "PasswordLineEdit", t.login_password, password_label, password_container,
          password_line_edit);
    field("ConfirmPasswordLabel", "ConfirmPasswordContainer", "ConfirmPasswordLineEdit", t.login_confirm_password,
          confirm_password_label, confirm_password_container, confirm_password_line_edit);
    password_line_edit->set_secret(true);
    confirm_password_line_edit->set_secret(true);
    // Longer than any address or name can be, and long enough for any passphrase.
    email_line_edit->set_max_length(static_cast<int>(MAX_EMAIL_LENGTH));
    user_name_line_edit->set_max_length(static_cast<int>(MAX_NAME_LENGTH));
    password_line_edit->set_max_length(static_cast<int>(MAX_PASSWORD_LENGTH));
    confirm_password_line_edit->set_max_length(static_cast<int>(MAX_PASSWORD_LENGTH));

    pw_requirements = &add<VBoxContainer>("PWRequirementVBox");
    check_pw_length = &pw_requirements->add<CheckBox>("CheckBoxPWLength", t.login_pw_length);
    check_pw_characters = &pw_requirements->add<CheckBox>("CheckBoxPWCharacters", t.login_pw_characters);
    check_pw_match = &pw_requirements->add<CheckBox>("CheckBoxPWMatch", t.login_pw_match);
    // They show the rules' verdicts; the player cannot tick them.
    for (CheckBox* c : {check_pw_length, check_pw_characters, check_pw_match}) c->set_disabled(true);

    label_auth_errors = &add<Label>("LabelAuthErrors");
    label_auth_errors->set_variant("error");
    label_email_message = &add<Label>("LabelEmailMessage", t.login_email_message);
    label_email_message2 = &add<Label>("LabelEmailMessage2", t.login_email_message2);

    auto& buttons = add<VBoxContainer>("Buttons");
    button_login = &buttons.add<Button>("ButtonLogin", t.login_log_in);
    button_signup = &buttons.add<Button>("ButtonSignup", t.login_sign_up);
    _button_google = &buttons.add<Button>("ButtonGoogle", t.login_google);
    _button_google->hide();  // until a bridge that can sign in is offered
    button_skip_login = &buttons.add<Button>("ButtonSkipLogin", t.login_skip);
    button_create = &buttons.add<Button>("ButtonCreate", t.login_create);
    button_back = &buttons.add<Button>("ButtonBack", t.login_back);
    button_verified = &buttons.add<Button>("ButtonVirified", t.login_verified);
    button_reset_email = &buttons.add<Button>("ButtonResetEmail", t.login_reset_email);
    forgot_password_link = &add<LinkButton>("LBResendForgotPassword", _texts.login_forgot_password);
    resend_verification_link = &add<LinkButton>("LBResendVerification", t.login_resend_verification);
    privacy_link = &add<LinkButton>("LB_Privacy", t.login_privacy);

    panel_loading = &add<Panel>("PanelLoading");
    panel_loading->set_variant("loading");
    panel_loading->add<Label>("LoadingLabel", t.login_loading);
    // Times out a sign-in that gets no answer; started when a sign-in request goes out.
    connection_timer = &add<Timer>("ConnectionTimer", 10.0, true);

    // The sign-in view.
    for (Control* c :
         std::initializer_list<Control*>{user_name_label, user_name_container, confirm_password_label, confirm_password_container,
                                         pw_requirements, button_create, button_back, button_verified, button_reset_email,
                                         resend_verification_link, privacy_link, label_email_message, label_email_message2, panel_loading})
        c->hide();
    _settle_create_button();

    email_line_edit->text_changed.connect(*this, [this](std::string s) { _on_EmailLineEdit_text_changed(s); });
    user_name_line_edit->text_changed.connect(*this, [this](std::string s) { _on_UserNameLineEdit_text_changed(s); });
    password_line_edit->text_changed.connect(*this, [this](std::string s) { _on_PasswordLineEdit_text_changed(s); });
    confirm_password_line_edit->text_changed.connect(*this, [this](std::string s) { _on_ConfirmPasswordLineEdit_text_changed(s); });
    button_login->pressed.connect(*this, [this] { _on_ButtonLogin_pressed(); });
    button_signup->pressed.connect(*this, [this] { _on_ButtonSignup_pressed(); });
    button_skip_login->pressed.connect(*this, [this] { _on_ButtonSkipLogin_pressed(); });
    button_create->pressed.connect(*this, [this] { _on_ButtonCreate_pressed(); });
    button_back->pressed.connect(*this, [this] { _on_ButtonBack_pressed(); });
    button_verified->pressed.connect(*this, [this] { _on_ButtonVirified_pressed(); });
    button_reset_email->pressed.connect(*this, [this] { _on_ButtonResetEmail_pressed(); });
    forgot_password_link->pressed.connect(*this, [this] { _on_LBResendForgotPassword_pressed(); });
    resend_verification_link->pressed.connect(*this, [this] { _on_LBResendVerification_pressed(); });
    privacy_link->pressed.connect(*this, [this] { _on_LB_Privacy_pressed(); });
    _button_google->pressed.connect(*this, [this] { _on_ButtonGoogle_pressed(); });
    connection_timer->timeout.connect(*this, [this] { _on_ConnectionTimer_timeout(); });
}

void Login::_ready() {
    // Only a shown login screen reacts: a hidden one must not keep the monitor probing behind a run.
    auto& monitor = services(*this).connection;
    monitor.connection_success.connect(*this, [this] {
        if (is_visible_in_tree()) _on_connection_success();
    });
    monitor.error_connection_failed.connect(*this, [this](int, std::string) {
        if (is_visible_in_tree()) _on_connection_failed();
    });
    monitor.error_ssl_handshake.connect(*this, [this] {
        if (is_visible_in_tree()) _on_ssl_handshake_error();
    });
    Auth& auth = services(*this).auth;
    auth.login_failed.connect(*this, [this](int code, std::string message) { on_login_failed(code, message); });
    auth.login_succeeded.connect(*this, [this](platform::SignInRecord r) { on_login_succeeded(r); });
    auth.signup_succeeded.connect(*this, [this](platform::SignInRecord r) { on_sign_up_succeeded(r); });
    auth.userdata_received.connect(*this, [this](platform::AccountUserData u) { on_user_data_received(u); });
    auth.token_refresh_succeeded.connect(*this, [this](platform::SignInRecord r) { on_token_refreshed(r); });
    auth.auth_request.connect(*this, [this](int code, std::string content) { on_auth_checked(code, content); });
}

void Login::check_auth_file() {
    auto& s = services(*this);
    const platform::SignInRecord* current = s.auth.auth();
    if (!current) return;
    s.profile.set_player_UID(current->local_id);
    s.profile.load_profile();
    auth_login_succeeded.emit();
}

void Login::on_login_failed(int code, const std::string& message) {
    auto& s = services(*this);
    connection_timer->stop();
    panel_loading->hide();
    s.console.print("error code: " + std::to_string(code) + " " + message);
    if (code == 400) {
        if (message != "MISSING_REFRESH_TOKEN") label_auth_errors->set_text(_texts.login_wrong_password);
    } else {
        label_auth_errors->set_text(fill(_texts.login_server_error, {{"code", std::to_string(code)}, {"message", message}}));
    }
    // A sign-up that failed leaves no half-made profile waiting to be created for the next account.
    if (_sign_up_pending) {
        _sign_up_pending = false;
        s.profile.reset();
        resend_verification_link->hide();
        _on_ButtonSignup_pressed();  // back to the sign-up view, the typed fields as they were
    }
    for (Button* b : {button_signup, button_login, button_skip_login}) b->set_disabled(false);
    forgot_password_link->show();
}

void Login::on_login_succeeded(const platform::SignInRecord& record) {
    auto& s = services(*this);
    connection_timer->stop();
    panel_loading->hide();
    s.connection.stop_check();
    forgot_password_link->hide();
    s.auth.get_user_data();
    s.profile.set_player_UID(record.local_id);
    s.profile.load_profile();
    for (LineEdit* e : {email_line_edit, user_name_line_edit, password_line_edit, confirm_password_line_edit}) e->set_text("");
}

void Login::on_sign_up_succeeded(const platform::SignInRecord& record) {
    auto& s = services(*this);
    _sign_up_pending = false;
    for (LineEdit* e : {email_line_edit, user_name_line_edit, password_line_edit, confirm_password_line_edit}) e->set_text("");
    s.auth.send_account_verification_email();
    s.auth.save_auth();
    s.profile.expect_new_account();
    s.profile.set_player_UID(record.local_id);
    s.profile.load_profile();
    s.connection.stop_check();
    _show_verification_view();
}

void Login::_show_verification_view() {
    for (Control* c : std::initializer_list<Control*>{button_login, button_signup, user_name_label, user_name_container, email_label,
                                                      email_container, password_label, password_container, button_create,
                                                      confirm_password_label, confirm_password_container, pw_requirements})
        c->hide();
    for (Control* c : std::initializer_list<Control*>{button_verified, label_email_message, label_email_message2, button_back}) c->show();
    _settle_google_button();
}

void Login::on_user_data_received(const platform::AccountUserData& user) {
    auto& s = services(*this);
    if (user.email_verified) {
        auth_login_succeeded.emit();
        resend_verification_link->hide();
        s.auth.save_auth();
    } else {
        resend_verification_link->show();
        for (Control* c : std::initializer_list<Control*>{button_login, button_signup, user_name_label, user_name_container, email_label,
                                                          email_container, password_label, password_container, button_create})
            c->hide();
        for (Control* c : std::initializer_list<Control*>{button_verified, label_email_message, label_email_message2}) c->show();
        unverified.emit();
    }
    for (Button* b : {button_signup, button_login, button_skip_login}) b->set_disabled(false);
    _settle_google_button();
}

void Login::on_token_refreshed(const platform::SignInRecord& record) {
    auto& s = services(*this);
    s.auth.get_user_data();
    s.profile.set_player_UID(record.local_id);
    s.profile.load_profile();
}

void Login::on_auth_checked(int, const std::string&) { services(*this).console.print("Missing auth file."); }

void Login::_visibility_changed() {
    // A page may define its sign-in function after the game started: asked again each time.
    if (visible()) _settle_google_button();
    // Shown again with the buttons still off for want of a network (after a skip stopped the check,
    // say): probe again, or nothing would ever turn them back on.
    if (visible() && _waiting_for_network && tree()) services(*this).connection.start_check();
}

void Login::_on_connection_success() {
    _waiting_for_network = false;
    _set_sign_in_buttons_disabled(false);
    services(*this).front.note_internet();
    label_auth_errors->set_text("");
}

void Login::_on_connection_failed() {
    _waiting_for_network = true;
    _set_sign_in_buttons_disabled(true);
    label_auth_errors->set_text(_texts.login_needs_connection);
    services(*this).connection.start_check();
}

void Login::_on_ssl_handshake_error() {
    services(*this).console.print("SSL Handshake Error!!");
    label_auth_errors->set_text(_texts.login_needs_connection);
}

void Login::_set_sign_in_buttons_disabled(bool disabled) {
    button_signup->set_disabled(disabled);
    button_login->set_disabled(disabled);
}

void Login::_on_EmailLineEdit_text_changed(const std::string& text) {
    label_auth_errors->set_text("");
    email = text;
}

void Login::_on_UserNameLineEdit_text_changed(const std::string& text) {
    n_min_length = characters(text) >= static_cast<size_t>(name_min_length);
    name_valid = is_valid_player_name(text);
    label_auth_errors->set_text(name_valid ? std::string{} : _texts.login_invalid_name);
    _settle_create_button();
}

void Login::_on_PasswordLineEdit_text_changed(const std::string& text) {
    password = text;
    p_min_length = characters(password) > 7;
    check_pw_length->set_checked(p_min_length);
    p_l_and_n = contains_letters(password) && contains_numbers(password);
    check_pw_characters->set_checked(p_l_and_n);
    _match_test();
    _settle_create_button();
}

void Login::_on_ConfirmPasswordLineEdit_text_changed(const std::string& text) {
    confirm_password = text;
    _match_test();
    _settle_create_button();
}

void Login::_match_test() {
    p_match = confirm_password == password && !password.empty();
    check_pw_match->set_checked(p_match);
    // Matching passwords say nothing about the name: its complaint stays while the name is invalid.
    const bool name_complaint = !name_valid && label_auth_errors->text() == _texts.login_invalid_name;
    if (p_match && !name_complaint) label_auth_errors->set_text("");
}

void Login::_settle_create_button() {
    const std::string& why = !n_min_length ? _texts.login_name_too_short : !name_valid ? _texts.login_name_not_allowed : _texts.login_password_rules;
    button_create->set_disabled(!(n_min_length && name_valid && p_min_length && p_l_and_n && p_match), why);
}

void Login::_on_ButtonSignup_pressed() {
    for (Control* c : std::initializer_list<Control*>{user_name_label, user_name_container, button_create, button_back,
                                                      confirm_password_label, confirm_password_container, pw_requirements, privacy_link})
        c->show();
    // No address for the policy in this build: no link to a host that is not there.
    privacy_link->set_visible(!services(*this).links.privacy_policy.empty());
    for (Control* c : std::initializer_list<Control*>{button_login, button_signup, button_skip_login}) c->hide();
    _settle_google_button();
}

void Login::_on_ButtonBack_pressed() {
    if (button_reset_email->visible()) _leave_reset_view();
    for (Control* c : std::initializer_list<Control*>{user_name_label, user_name_container, button_create, button_back, button_verified,
                                                      label_email_message, label_email_message2, confirm_password_label,
                                                      confirm_password_container, pw_requirements, privacy_link})
        c->hide();
    for (Control* c : std::initializer_list<Control*>{button_login, button_signup, button_skip_login}) c->show();
    _settle_google_button();
}

void Login::_on_ButtonCreate_pressed() {
    if (password != confirm_password) {
        label_auth_errors->set_text(_texts.login_passwords_differ);
        return;
    }
    auto& s = services(*this);
    const std::string new_name = user_name_line_edit->text();
    resend_verification_link->show();
    s.profile.expect_new_account();
    s.profile.set_player_name(new_name);
    _sign_up_pending = true;
    s.auth.signup_with_email_and_password(email, password);
    _on_LBResendVerification_pressed();
    for (Control* c : std::initializer_list<Control*>{user_name_label, user_name_container, button_create, button_back, button_verified,
                                                      label_email_message, label_email_message2, confirm_password_label,
                                                      confirm_password_container, pw_requirements, privacy_link})
        c->hide();
}

void Login::_on_ButtonLogin_pressed() {
    panel_loading->show();
    services(*this).auth.login_with_email_and_password(email, password);
    _set_sign_in_buttons_disabled(true);
    connection_timer->start();
}

void Login::_on_ButtonVirified_pressed() {
    services(*this).auth.login_with_email_and_password(email, password);
    panel_loading->show();
    connection_timer->start();
}

void Login::_on_LBResendVerification_pressed() { services(*this).auth.send_account_verification_email(); }

void Login::_on_ButtonSkipLogin_pressed() {
    services(*this).connection.stop_check();
    skip_login.emit();
}

void Login::_on_LBResendForgotPassword_pressed() {
    // The same view from the sign-in and the sign-up view: the sign-up fields go, Back leads out.
    for (Control* c : std::initializer_list<Control*>{user_name_label, user_name_container, button_create, button_verified,
                                                      label_email_message, label_email_message2, confirm_password_label,
                                                      confirm_password_container, pw_requirements, privacy_link})
        c->hide();
    email_label->show();
    email_container->show();
    button_skip_login->show();
    button_back->show();
    forgot_password_link->set_text(_texts.login_send_reset_link);
    email_line_edit->set_text("");
    email.clear();
    label_auth_errors->set_text("");
    button_reset_email->show();
    password_label->hide();
    password_container->hide();
    email_label->set_text(_texts.login_account_email);
    button_login->hide();
    button_signup->hide();
    _settle_google_button();
}

void Login::_leave_reset_view() {
    button_reset_email->hide();
    password_label->show();
    password_container->show();
    email_label->set_text(_email_caption);
    forgot_password_link->set_text(_texts.login_forgot_password);
    label_auth_errors->set_text("");
}

void Login::_on_ButtonResetEmail_pressed() {
    if (email.empty()) {
        label_auth_errors->set_text(_texts.login_invalid_email);
        return;
    }
    services(*this).auth.send_password_reset_email(email);
    forgot_password_link->hide();
    forgot_password_link->set_text(_texts.login_forgot_password);
    label_auth_errors->set_text(_texts.login_reset_sent);
    button_login->show();
    button_signup->show();
    button_reset_email->hide();
    password_label->show();
    password_container->show();
    email.clear();
    password.clear();
    email_line_edit->set_text("");
    password_line_edit->set_text("");
    _settle_google_button();
}

void Login::_on_LB_Privacy_pressed() {
    const std::string& url = services(*this).links.privacy_policy;
    if (url.empty()) return;
    if (!services(*this).browser.open(url)) services(*this).console.print("Could not open the privacy policy page.");
}

void Login::offer_google_sign_in(FirebaseBridge& bridge) {
    _google = &bridge;
    _settle_google_button();
}

void Login::_settle_google_button() {
    // Beside Log in, in the sign-in view only; nowhere the bridge could not sign anyone in.
    _button_google->set_visible(_google && button_login->visible() && _google->can_sign_in_with_google());
}

void Login::_on_ButtonGoogle_pressed() {
    label_auth_errors->set_text("");
    if (_google) _google->sign_in_with_google();
}

void Login::_on_ConnectionTimer_timeout() {
    label_auth_errors->set_text(_texts.login_check_connection);
    _set_sign_in_buttons_disabled(false);
}

}  // namespace game
