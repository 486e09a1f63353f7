#pragma once
// Identity Toolkit v1 (accounts:signUp, signInWithPassword, sendOobCode, lookup, update, resetPassword,
// delete) on the emulator's paths, answering like a current production project: e-mail enumeration
// protection on, rate limits, and password hashes that never leave the server.
#include "cloud/account_actions.h"
#include "cloud/account_common.h"
#include "cloud/http_message.h"

namespace velquor::cloud {

// The checks every Identity Toolkit and Secure Token request passes first; an answer when one fails.
std::optional<Response> check_api_key(const RequestContext& context, const Settings& settings);

class AccountsApi : public RequestHandler {
public:
    static constexpr std::string_view PREFIX = "/identitytoolkit.googleapis.com/v1/accounts:";

    AccountsApi(AuthServices& services, AccountActions& actions) : _s(services), _actions(actions) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    void sign_up(const nlohmann::json& body, const std::string& remote, Reply reply);
    void sign_in(const nlohmann::json& body, const std::string& remote, Reply reply);
    void lookup(const nlohmann::json& body, Reply reply);
    void update(const nlohmann::json& body, Reply reply);
    struct ProfileChange {
        std::optional<std::string> display_name, photo_url;  // "" clears
        bool any() const { return display_name || photo_url; }
    };
    void change_password(const UserRecord& user, const std::string& password, bool return_tokens, ProfileChange profile, Reply reply);
    void change_profile(const UserRecord& user, ProfileChange profile, Reply reply);
    void create_auth_uri(const nlohmann::json& body, Reply reply);
    void reset_password(const nlohmann::json& body, Reply reply);
    void delete_account(const nlohmann::json& body, Reply reply);

    AuthServices& _s;
    AccountActions& _actions;
};

}  // namespace velquor::cloud
