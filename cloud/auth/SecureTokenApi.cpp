/*
 * Exchanges a refresh token for a new ID token. handle checks path, method and API key, reads the
 * two parameters from JSON or a form body, and passes them on as optionals, so that refresh alone
 * decides which error a missing one gets. refresh looks the grant up by the token's hash, checks
 * grant and user, signs, and writes the JSON answer by hand.
 */
#include "cloud/auth/SecureTokenApi.h"

#include "cloud/auth/AccountsApi.h"
#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/http/GoogleErrors.h"
#include "cloud/http/JsonBody.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

using nlohmann::json;

void SecureTokenApi::handle(const RequestContext& ctx, Reply reply) {
    if (ctx.path != PATH) return reply(google_error(404, "NOT_FOUND", "Not Found", "notFound"));
    if (ctx.request.method() != http::verb::post)
        return reply(json_response(http::status::method_not_allowed, {{"message", "Method " + std::string(ctx.request.method_string()) +
                                                                                      " not allowed for " + std::string(ctx.path)}}));
    if (auto denied = check_api_key(ctx, _s.settings)) return reply(std::move(*denied));
    std::optional<std::string> grant, token;
    auto type = media_type(ctx.request);
    if (type == "application/json") {
        auto parsed = parse_json_body(ctx.request.body());
        if (!parsed.value) return reply(google_error(400, "INVALID_ARGUMENT", parsed.error, "parseError"));
        if (!parsed.value->is_object())
            return reply(google_error(400, "INVALID_ARGUMENT", "Invalid JSON payload received.  must be object", "invalid"));
        // The snake_case name wins, but a value that is not a string is passed over:
        // {"grant_type": 5, "grantType": "refresh_token"} still yields "refresh_token".
        auto pick = [&](const char* snake, const char* camel) -> std::optional<std::string> {
            for (const char* k : {snake, camel}) {
                auto it = parsed.value->find(k);
                if (it != parsed.value->end() && it->is_string()) return it->get<std::string>();
            }
            return std::nullopt;
        };
        grant = pick("grant_type", "grantType");
        token = pick("refresh_token", "refreshToken");
    } else {
        // A form body, also when the content type is missing, as curl and older SDKs send it.
        auto params = parse_query(ctx.request.body());
        if (!params) return reply(google_error(400, "INVALID_ARGUMENT", "Invalid form body", "parseError"));
        grant = query_value(*params, "grant_type");
        token = query_value(*params, "refresh_token");
    }
    reply(refresh(grant, token));
}

Response SecureTokenApi::refresh(const std::optional<std::string>& grant_type, const std::optional<std::string>& refresh_token) {
    // The same order of checks as the emulator: the token first, then the grant type.
    if (!refresh_token || refresh_token->empty()) return auth_error("MISSING_REFRESH_TOKEN");
    // Bounds the input before it is hashed and looked up; the answer is the same as for an unknown
    // token.
    if (refresh_token->size() > 512) return auth_error("INVALID_REFRESH_TOKEN");
    // Storage is asked by the SHA-256 of the token in hex, not by the token itself, so both sides
    // must hash the same way.
    auto found = _s.storage.refresh_token(sha256_hex(*refresh_token));
    if (!found) return auth_error("INVALID_REFRESH_TOKEN");
    // Points into found, which therefore has to outlive every use of grant below.
    const RefreshGrant* grant = &found->grant;
    if (!grant_type || grant_type->empty()) return auth_error("MISSING_GRANT_TYPE");
    if (*grant_type != "refresh_token") return auth_error("INVALID_GRANT_TYPE");
    int64_t now = now_ms();
    // A grant is already expired at the very millisecond of expires_ms, and a revoked one gets the
    // same answer.
    if (grant->revoked || grant->expires_ms <= now) return auth_error("TOKEN_EXPIRED");
    const auto& user = found->user;
    if (!user) return auth_error("USER_NOT_FOUND");
    if (user->disabled) return auth_error("USER_DISABLED");
    // The signer gets the time the grant was created, not the time of this refresh, cut to whole
    // seconds: 5999 ms becomes 5.
    std::string id_token = _s.signer.sign(*user, grant->created_ms / 1000);
    _s.storage.note_refresh(user->uid, now);
    // Keys in sorted order, as the emulator's answer has them.
    std::string body;
    // The ID token is counted twice because it appears twice, and the constant leaves room for the
    // fixed text and the lifetime. Escaping may still lengthen the body, which then simply grows.
    body.reserve(2 * id_token.size() + refresh_token->size() + user->uid.size() + _s.signer.project().size() + 160);
    body += "{\"access_token\":\"";
    // Appended without escaping, here and as id_token, so it must not contain a quote or a
    // backslash; the project, refresh token and user id go through append_json_string instead.
    body += id_token;
    body += "\",\"expires_in\":\"";
    body += std::to_string(_s.signer.lifetime_s());
    body += "\",\"id_token\":\"";
    body += id_token;
    body += "\",\"project_id\":";
    append_json_string(body, _s.signer.project());
    body += ",\"refresh_token\":";
    // The caller gets back the token it sent; a refresh does not issue a new one.
    append_json_string(body, *refresh_token);
    body += ",\"token_type\":\"Bearer\",\"user_id\":";
    append_json_string(body, user->uid);
    body += "}";
    return json_text_response(http::status::ok, std::move(body));
}

}  // namespace velquor::cloud
