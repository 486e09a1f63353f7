#include "game/accounts/Auth.h"

#include "platform/Console.h"

namespace game {

using platform::CloudResult;
using platform::SignInRecord;

Auth::Auth(platform::AccountClient& client, platform::Console& console) : _client(client), _console(console) {}

Auth::~Auth() = default;

void Auth::_failed(const platform::CloudError& e) {
    // A request a sign-out overtook belongs to nobody any more.
    if (e.status == "CANCELLED") return;
    login_failed.emit(e.code, e.message);
}

void Auth::login_with_email_and_password(const std::string& email, const std::string& password) {
    std::weak_ptr<const char> life = _life;
    _client.sign_in(email, password, [this, life](CloudResult<SignInRecord> r) {
        if (life.expired()) return;
        if (!r.ok()) return _failed(r.error());
        login_succeeded.emit(r.value());
    });
}

void Auth::signup_with_email_and_password(const std::string& email, const std::string& password) {
    std::weak_ptr<const char> life = _life;
    _client.sign_up(email, password, [this, life](CloudResult<SignInRecord> r) {
        if (life.expired()) return;
        if (!r.ok()) return _failed(r.error());
        signup_succeeded.emit(r.value());
    });
}

void Auth::send_account_verification_email() {
    std::weak_ptr<const char> life = _life;
    _client.send_verification_email([this, life](CloudResult<platform::Acknowledged> r) {
        if (life.expired() || r.ok() || r.error().status == "CANCELLED") return;
        // Not a failed sign-in: the login screen's error line is not the place for it.
        _console.print("Verification email not sent: " + std::to_string(r.error().code) + " " + r.error().message);
    });
}

void Auth::send_password_reset_email(const std::string& email) {
    std::weak_ptr<const char> life = _life;
    _client.send_password_reset(email, [this, life](CloudResult<platform::Acknowledged> r) {
        if (life.expired() || r.ok()) return;
        _console.print("Password reset email not sent: " + std::to_string(r.error().code) + " " + r.error().message);
    });
}

void Auth::get_user_data() {
    std::weak_ptr<const char> life = _life;
    _client.lookup([this, life](CloudResult<platform::AccountUserData> r) {
        if (life.expired()) return;
        if (!r.ok()) return _failed(r.error());
        userdata_received.emit(r.value());
    });
}

void Auth::refresh_auth() {
    std::weak_ptr<const char> life = _life;
    _client.refresh([this, life](CloudResult<SignInRecord> r) {
        if (life.expired()) return;
        if (!r.ok() && r.error().code == 0) {
            // No answer at all: the player is still signed in, only out of reach. Taking them to the
            // login screen for it would stop a game that plays on offline.
            if (r.error().status != "CANCELLED") _console.print("Token refresh got no answer: " + r.error().message + "; still signed in.");
            return;
        }
        if (!r.ok()) return _failed(r.error());
        token_refresh_succeeded.emit(r.value());
    });
}

void Auth::load_auth() {
    if (!_client.has_saved()) {
        auth_request.emit(404, "Missing auth file");
        return;
    }
    std::weak_ptr<const char> life = _life;
    _client.sign_in_from_saved([this, life](CloudResult<SignInRecord> r) {
        if (life.expired()) return;
        if (!r.ok()) return _failed(r.error());
        // Signing in from the file renews the token: it ends like any refresh.
        token_refresh_succeeded.emit(r.value());
    });
}

bool Auth::save_auth() {
    const bool saved = _client.save();
    if (!saved && _client.current()) _console.print("Could not save the sign-in.");
    return saved;
}

void Auth::remove_auth() { _client.remove_saved(); }

void Auth::logout() { _client.sign_out(); }

}  // namespace game
