/*
 * Gives the account endpoints their shared steps: tokens for an account, the account for a token,
 * checks on input, and stock error answers. Tokens are issued inside a storage write, so the
 * refresh grant commits or fails together with the change around it. In the other direction
 * user_from_id_token takes the token from a body, verifies it and then compares it with the stored
 * user, read afresh from the storage. The text, e-mail and password checks work on bytes and keep
 * no state.
 */
#include "cloud/auth/AccountCommon.h"

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/documents/FirestoreValues.h"
#include "cloud/http/GoogleErrors.h"

namespace velquor::cloud {

using nlohmann::json;

IssuedTokens issue_tokens(WriteTransaction& tx, const IdTokenSigner& signer, const UserRecord& user, int64_t now) {
    IssuedTokens t;
    // The raw refresh token leaves through the returned struct alone; the storage gets its
    // SHA-256, so a stored row cannot be presented as a token.
    t.refresh_token = random_token(32);
    tx.put_refresh_token({sha256_hex(t.refresh_token), user.uid, now, now + REFRESH_LIFETIME_MS, false});
    // The signer takes seconds while the stored times are milliseconds: 1700000000123 is signed as
    // 1700000000.
    t.id_token = signer.sign(user, now / 1000);
    return t;
}

json provider_user_info(const UserRecord& u) {
    json info = {{"providerId", "password"}, {"email", u.email}, {"federatedId", u.email}, {"rawId", u.email}};
    if (!u.display_name.empty()) info["displayName"] = u.display_name;
    if (!u.photo_url.empty()) info["photoUrl"] = u.photo_url;
    return json::array({info});
}

bool valid_text(const std::string& text) {
    // Read as unsigned, the bytes of multi-byte UTF-8 are 0x80 or more and pass this test; as
    // signed chars they would be negative and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return valid_utf8(text);
}

TokenUser user_from_id_token(AuthServices& s, const json& body) {
    bool bad_type = false;
    auto token = string_member(body, "idToken", bad_type);
    if (bad_type) return {std::nullopt, "INVALID_ID_TOKEN"};
    if (!token || token->empty()) return {std::nullopt, "MISSING_ID_TOKEN"};
    IdClaims claims;
    switch (s.signer.verify(*token, claims)) {
        case TokenCheck::Invalid:
            return {std::nullopt, "INVALID_ID_TOKEN"};
        case TokenCheck::Expired:
            return {std::nullopt, "TOKEN_EXPIRED"};
        case TokenCheck::Valid:
            break;
    }
    // A good signature is not enough, as the account may have been deleted since the token was
    // signed.
    auto user = s.storage.user_by_id(claims.uid);
    if (!user) return {std::nullopt, "USER_NOT_FOUND"};
    // A password change or reset raises the account's token version: every older ID token is revoked.
    if (claims.token_version < user->token_version) return {std::nullopt, "TOKEN_EXPIRED"};
    if (user->disabled) return {std::nullopt, "USER_DISABLED"};
    return {std::move(user), ""};
}

bool normalise_email(std::string& email) {
    if (email.size() < 3 || email.size() > 254) return false;
    auto at = email.find('@');
    if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos) return false;
    auto domain = std::string_view(email).substr(at + 1);
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
    for (unsigned char c : email)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == ';' || c == '"' || c == '\\' ||
            c == '[' || c == ']')
            return false;
    for (auto& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

std::optional<std::string> password_problem(const std::string& password) {
    size_t code_points = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as "é"
    // (C3 A9) counts once.
    for (unsigned char c : password)
        if ((c & 0xc0) != 0x80) ++code_points;
    if (code_points < 6) return "WEAK_PASSWORD : Password should be at least 6 characters";
    // Bounded so that hashing cannot be made to chew on megabytes.
    if (password.size() > 4096) return "WEAK_PASSWORD : Password should be at most 4096 characters";
    return std::nullopt;
}

std::optional<std::string> string_member(const json& body, const char* name, bool& wrong_type) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        // Set here but not cleared on other paths, so a caller can pass one flag to several reads
        // if it starts out false.
        wrong_type = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

Response wrong_type(const char* name) {
    return google_error(400, "INVALID_ARGUMENT", std::string("Invalid JSON payload received. /") + name + " must be string", "invalid");
}

Response too_many_attempts() { return auth_error("TOO_MANY_ATTEMPTS_TRY_LATER"); }

Response storage_unavailable() { return google_error(503, "UNAVAILABLE", "The service is currently unavailable.", "backendError"); }

}  // namespace velquor::cloud
