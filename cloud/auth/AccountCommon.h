#pragma once
// What the account endpoints share: their services, how tokens are issued, how an ID token in a body
// is turned into an account, and the checks on e-mail addresses and passwords.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cloud/mail/AccountMail.h"
#include "cloud/auth/AccountStates.h"
#include "cloud/http/HttpMessage.h"
#include "cloud/auth/IdTokenSigner.h"
#include "cloud/auth/PasswordHasher.h"
#include "cloud/auth/RateLimiter.h"
#include "cloud/Settings.h"
#include "cloud/storage/Storage.h"

namespace velquor::cloud {

struct AuthServices {
    const Settings& settings;
    Storage& storage;
    PasswordHasher& hasher;
    IdTokenSigner& signer;
    RateLimiter& address_limiter;
    RateLimiter& account_limiter;
    Mailer& mailer;
    const AccountMail& mail;
    AccountStates& states;
};

// Refresh tokens last 90 days from the sign-in that issued them; a new sign-in issues a new one.
constexpr int64_t REFRESH_LIFETIME_MS = 90LL * 24 * 3600 * 1000;
constexpr int64_t VERIFY_CODE_LIFETIME_MS = 3LL * 24 * 3600 * 1000;
constexpr int64_t RESET_CODE_LIFETIME_MS = 3600LL * 1000;

struct IssuedTokens {
    std::string id_token;
    std::string refresh_token;
};

// Inside a write: stores a new refresh grant (hashed) and signs an ID token.
IssuedTokens issue_tokens(WriteTransaction& tx, const IdTokenSigner& signer, const UserRecord& user, int64_t now_ms);

nlohmann::json provider_user_info(const UserRecord& user);
// Well-formed UTF-8 without control characters (display names, photo URLs).
bool valid_text(const std::string& text);

// The account an ID token in the body names, or the protocol's error code for it.
struct TokenUser {
    std::optional<UserRecord> user;
    std::string error;
};
TokenUser user_from_id_token(AuthServices& services, const nlohmann::json& body);

// Lower-cases the address in place; false when it is not one.
bool normalise_email(std::string& email);
// "WEAK_PASSWORD : ..." when the password is too weak or too long, nothing when it will do.
std::optional<std::string> password_problem(const std::string& password);

// A string member of the body: nothing when absent; `wrong_type` set when present but not a string.
std::optional<std::string> string_member(const nlohmann::json& body, const char* name, bool& wrong_type);
Response wrong_type(const char* name);

Response too_many_attempts();
Response storage_unavailable();

}  // namespace velquor::cloud
