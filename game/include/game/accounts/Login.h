#pragma once

#include <string>
#include <string_view>

#include "engine/Timer.h"
#include "engine/Ui.h"
#include "game/accounts/AccountCalls.h"
#include "game/content/Content.h"
#include "platform/AccountClient.h"

namespace game {

class FirebaseBridge;

// Sign in, create an account, ask for a password reset, or skip and play offline.
class Login : public engine::Control, public LoginListener {
public:

    explicit Login(const Content& content);
    std::string_view type_name() const override { return "Login"; }

private:
    // What was typed, and which of the sign-up rules it meets.
    std::string email, password, confirm_password;
    const int name_min_length = 3;
    bool n_min_length = false, p_min_length = false, p_l_and_n = false, p_match = false;
    bool name_valid = false;
    engine::Label* email_label = nullptr;
    engine::Control* email_container = nullptr;
    engine::LineEdit* email_line_edit = nullptr;
    engine::Label* user_name_label = nullptr;
    engine::Control* user_name_container = nullptr;
    engine::LineEdit* user_name_line_edit = nullptr;
    engine::Label* password_label = nullptr;
    engine::Control* password_container = nullptr;
    engine::LineEdit* password_line_edit = nullptr;
    engine::Label* confirm_password_label = nullptr;
    engine::Control* confirm_password_container = nullptr;
    engine::LineEdit* confirm_password_line_edit = nullptr;
    engine::VBoxContainer* pw_requirements = nullptr;
    engine::CheckBox* check_pw_length = nullptr;
    engine::CheckBox* check_pw_characters = nullptr;
    engine::CheckBox* check_pw_match = nullptr;
    engine::Label* label_auth_errors = nullptr;
    engine::Button* button_login = nullptr;
    engine::Button* button_signup = nullptr;
    engine::Button* button_skip_login = nullptr;
    engine::Button* button_create = nullptr;
    engine::Button* button_back = nullptr;
    engine::Button* button_verified = nullptr;
    engine::Button* button_reset_email = nullptr;
    engine::LinkButton* forgot_password_link = nullptr;
    engine::LinkButton* resend_verification_link = nullptr;
    engine::LinkButton* privacy_link = nullptr;
    engine::Label* label_email_message = nullptr;
    engine::Label* label_email_message2 = nullptr;
    engine::Panel* panel_loading = nullptr;
    engine::Timer* connection_timer = nullptr;

public:
    engine::Signal<> skip_login;
    engine::Signal<> logged_in;
    // A sign-in completed with a verified address: the root screen's _on_Auth_login_succeeded.
    engine::Signal<> auth_login_succeeded;
    // A sign-in completed for an address still unverified: the screen shows what to do about it.
    engine::Signal<> unverified;

    void check_auth_file();

    // Reactions to the account service.
    void on_login_failed(int code, const std::string& message);
    void on_login_succeeded(const platform::SignInRecord& record);
    void on_sign_up_succeeded(const platform::SignInRecord& record);
    void on_user_data_received(const platform::AccountUserData& user);
    void on_token_refreshed(const platform::SignInRecord& record);
    void on_auth_checked(int code, const std::string& content);
    void player_logged_in() override { logged_in.emit(); }

    // The Google sign-in control appears in the sign-in view wherever the bridge can sign in.
    void offer_google_sign_in(FirebaseBridge& bridge);

protected:
    void _ready() override;
    void _visibility_changed() override;

private:
    // Handlers of the screen's own controls.
    // Connectivity reactions, while the screen is shown.
    void _on_connection_success();
    void _on_connection_failed();
    void _on_ssl_handshake_error();
    void _on_ButtonLogin_pressed();
    void _on_ButtonSignup_pressed();
    void _on_ButtonCreate_pressed();
    void _on_ButtonBack_pressed();
    void _on_ButtonVirified_pressed();
    void _on_ButtonSkipLogin_pressed();
    void _on_ButtonResetEmail_pressed();
    void _on_LBResendForgotPassword_pressed();
    void _on_LBResendVerification_pressed();
    void _on_LB_Privacy_pressed();
    void _on_ButtonGoogle_pressed();
    void _settle_google_button();
    void _on_EmailLineEdit_text_changed(const std::string& text);
    void _on_UserNameLineEdit_text_changed(const std::string& text);
    void _on_PasswordLineEdit_text_changed(const std::string& text);
    void _on_ConfirmPasswordLineEdit_text_changed(const std::string& text);
    void _on_ConnectionTimer_timeout();
    void _match_test();
    void _settle_create_button();
    void _set_sign_in_buttons_disabled(bool disabled);
    void _show_verification_view();
    bool _sign_up_pending = false;  // Create sent a sign-up whose answer has not come
    void _leave_reset_view();

    engine::Button* _button_google = nullptr;
    FirebaseBridge* _google = nullptr;  // a sibling under the root screen: it lives as long as this screen

    std::string _email_caption;         // the e-mail label's own text, which the reset view replaces
    const ShellTexts& _texts;           // the content's, which outlives every screen
    bool _waiting_for_network = false;  // Log in and Sign up are off until a probe succeeds
};

}  // namespace game
