#pragma once
// Identity Toolkit v1 (accounts:signUp, signInWithPassword, sendOobCode, lookup, update, resetPassword,
// delete) on the emulator's paths, answering like a current production project: e-mail enumeration
// protection on, rate limits, and password hashes that never leave the server.
#include <mutex>
#include <unordered_map>

#include "cloud/auth/AccountActions.h"
#include "cloud/auth/AccountCommon.h"
#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

// The checks every Identity Toolkit and Secure Token request passes first; an answer when one fails.
std::optional<Response> check_api_key(const RequestContext& context, const Settings& settings);

class AccountsApi : public RequestHandler {
public:
    static constexpr std::string_view PREFIX = "/identitytoolkit.googleapis.com/v1/accounts:";

    AccountsApi(AuthServices& services, AccountActions& actions) : _s(services), _actions(actions) {}
    void handle(const RequestContext& context, Reply reply) override;

private:
    // Addresses each account has signed in from, for the account's limit on failed sign-ins. Kept in
    // memory: after a restart the owner is treated as a stranger until the next sign-in.
    static constexpr int64_t KNOWN_ADDRESS_MS = 30LL * 24 * 3600 * 1000;
    static constexpr size_t MAX_KNOWN_ADDRESSES = 200000;
    bool known_address(const std::string& email, const std::string& address, int64_t now);
    void remember_address(const std::string& email, const std::string& address, int64_t now);
    std::mutex _known_mutex;
    std::unordered_map<std::string, int64_t> _known;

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
