#pragma once

#include <memory>
#include <string>

#include "engine/Signal.h"
#include "platform/AccountClient.h"

namespace platform {
class Console;
}

namespace game {

// The account service as the screens know it: its operations, and its answers as events that every
// interested screen subscribes to (the login screen and the root screen both hear a failed sign-in).
// One per game, alive from start-up to exit; it keeps the current sign-in across a rebuild of the
// screens.
class Auth {
public:
    Auth(platform::AccountClient& client, platform::Console& console);
    ~Auth();

    // Any failed sign-in, sign-up, sign-in from the saved file, token refresh or user-data request.
    engine::Signal<int, std::string> login_failed;
    engine::Signal<platform::SignInRecord> login_succeeded;
    engine::Signal<platform::SignInRecord> signup_succeeded;
    engine::Signal<platform::AccountUserData> userdata_received;
    engine::Signal<platform::SignInRecord> token_refresh_succeeded;
    // A request about the saved sign-in that found nothing to use: code and a description.
    engine::Signal<int, std::string> auth_request;

    void login_with_email_and_password(const std::string& email, const std::string& password);
    void signup_with_email_and_password(const std::string& email, const std::string& password);
    void send_account_verification_email();
    void send_password_reset_email(const std::string& email);
    void get_user_data();
    void refresh_auth();
    // Signs in again from user.auth; without one, auth_request says so.
    void load_auth();

    bool has_saved_auth() const { return _client.has_saved(); }
    bool save_auth();
    void remove_auth();
    void logout();
    const platform::SignInRecord* auth() const { return _client.current(); }

    platform::AccountClient& client() { return _client; }

private:
    void _failed(const platform::CloudError& e);

    platform::AccountClient& _client;
    platform::Console& _console;
    std::shared_ptr<const char> _life = std::make_shared<const char>(0);
};

}  // namespace game
