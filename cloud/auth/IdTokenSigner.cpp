/*
 * Issues and checks signed JWTs for one project. The constructor derives the public key, key id,
 * issuer and encoded header from its arguments, and sign and verify both build on these. sign
 * writes the claims as text and signs them together with the header; verify looks in a sharded
 * cache first and on a miss lets verify_uncached check signature and claims. Only valid results
 * are cached. The derived strings stay fixed after construction, so locks are needed for the cache
 * shards alone. token_version is passed on to the caller, not judged here.
 */
#include "cloud/auth/IdTokenSigner.h"

#include <sodium.h>

#include <functional>
#include <stdexcept>

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"
#include "cloud/http/JsonBody.h"

namespace velquor::cloud {

using nlohmann::json;

namespace {
// With 16 shards this allows at most 131072 remembered tokens.
constexpr size_t CACHE_PER_SHARD = 8192;
// How far iat and auth_time may lie ahead of this server's clock. Expiry gets no such allowance.
constexpr int64_t CLOCK_SKEW_S = 300;
}  // namespace

std::string IdTokenSigner::generate_secret_key() {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    std::string out(reinterpret_cast<char*>(sk), sizeof sk);
    // Clears the stack copy of the key; the caller holds the returned one.
    sodium_memzero(sk, sizeof sk);
    return out;
}

IdTokenSigner::IdTokenSigner(std::string secret_key, std::string project, unsigned lifetime_s)
    : _secret(std::move(secret_key)), _project(std::move(project)), _lifetime(lifetime_s) {
    // Must come before the key is used, since libsodium reads a fixed 64 bytes whatever the
    // string's length.
    if (_secret.size() != crypto_sign_SECRETKEYBYTES) throw std::runtime_error("the token signing key is damaged");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(_secret.data()));
    _public.assign(reinterpret_cast<char*>(pk), sizeof pk);
    // The id depends on the key alone, so it is the same after a restart with the same key, and
    // tokens issued earlier still match the header.
    _kid = sha256_hex(_public).substr(0, 16);
    _issuer = "https://securetoken.google.com/" + _project;
    // The JSON library sorts the keys, so the same key gives the same header bytes each time.
    // verify_uncached relies on that for its exact comparison.
    _header_b64 = base64url_encode(json{{"alg", "EdDSA"}, {"kid", _kid}, {"typ", "JWT"}}.dump());
}

json IdTokenSigner::jwks() const {
    return {
        {"keys",
         json::array(
             {{{"kty", "OKP"}, {"crv", "Ed25519"}, {"alg", "EdDSA"}, {"use", "sig"}, {"kid", _kid}, {"x", base64url_encode(_public)}}})}};
}

// auth_time_s comes from the caller and may be older than iat, which is taken now. With a lifetime
// of 3600, a token issued at 1000 expires at 4600.
std::string IdTokenSigner::sign(const UserRecord& user, int64_t auth_time_s) const {
    int64_t iat = now_s();
    // Written out rather than built as a JSON value (a token per sign-in and refresh), keys in sorted order.
    std::string payload = "{\"aud\":";
    payload.reserve(512);
    append_json_string(payload, _project);
    payload += ",\"auth_time\":" + std::to_string(auth_time_s) + ",\"email\":";
    append_json_string(payload, user.email);
    payload += user.email_verified ? ",\"email_verified\":true" : ",\"email_verified\":false";
    payload += ",\"exp\":" + std::to_string(iat + _lifetime) + ",\"firebase\":{\"identities\":{\"email\":[";
    append_json_string(payload, user.email);
    payload += "]},\"sign_in_provider\":\"password\"},\"iat\":" + std::to_string(iat) + ",\"iss\":";
    append_json_string(payload, _issuer);
    // An empty name or photo leaves its claim out instead of sending an empty string.
    if (!user.display_name.empty()) {
        payload += ",\"name\":";
        append_json_string(payload, user.display_name);
    }
    if (!user.photo_url.empty()) {
        payload += ",\"picture\":";
        append_json_string(payload, user.photo_url);
    }
    payload += ",\"sub\":";
    append_json_string(payload, user.uid);
    payload += ",\"token_version\":" + std::to_string(user.token_version) + ",\"user_id\":";
    append_json_string(payload, user.uid);
    payload += "}";
    // header.payload.signature in one buffer, the signature appended over what it signs.
    std::string token;
    // Room for the header, two dots, the encoded payload rounded up to whole groups, and the
    // signature, whose 64 bytes take 86 characters.
    token.reserve(_header_b64.size() + 2 + (payload.size() + 2) / 3 * 4 + 88);
    token += _header_b64;
    token += '.';
    append_base64url(token, payload);
    unsigned char sig[crypto_sign_BYTES];
    // At this point the buffer holds exactly header.payload, without the second dot.
    // verify_uncached checks the same span, the first dot2 bytes.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                         reinterpret_cast<const unsigned char*>(_secret.data()));
    token += '.';
    append_base64url(token, std::string_view(reinterpret_cast<char*>(sig), sizeof sig));
    return token;
}

// The shard's lock is not held during the signature check, so two threads may check the same new
// token at once; emplace then keeps the first entry.
TokenCheck IdTokenSigner::verify(const std::string& token, IdClaims& claims) {
    auto& shard = _cache[std::hash<std::string>{}(token) % SHARDS];
    {
        std::lock_guard lock(shard.mutex);
        auto it = shard.tokens.find(token);
        if (it != shard.tokens.end()) {
            // A remembered token skips the signature check but not the clock, so expiry still
            // takes effect on the second.
            if (it->second.exp <= now_s()) {
                shard.tokens.erase(it);
                return TokenCheck::Expired;
            }
            claims = it->second;
            return TokenCheck::Valid;
        }
    }
    auto result = verify_uncached(token, claims);
    if (result == TokenCheck::Valid) {
        std::lock_guard lock(shard.mutex);
        // Crude but bounded: a full shard starts over rather than tracking ages.
        if (shard.tokens.size() >= CACHE_PER_SHARD) shard.tokens.clear();
        shard.tokens.emplace(token, claims);
    }
    return result;
}

// Goes from cheap to costly: length, shape and header first, then the signature, and the payload
// is parsed only once the signature holds.
TokenCheck IdTokenSigner::verify_uncached(const std::string& token, IdClaims& claims) const {
    if (token.size() > 8192) return TokenCheck::Invalid;
    auto dot1 = token.find('.');
    // Without this guard npos + 1 would wrap to 0. The next line then accepts exactly two dots.
    auto dot2 = dot1 == std::string::npos ? dot1 : token.find('.', dot1 + 1);
    if (dot2 == std::string::npos || token.find('.', dot2 + 1) != std::string::npos) return TokenCheck::Invalid;
    // Our header is fixed, so an exact match also rules out "alg":"none" and foreign keys.
    if (std::string_view(token).substr(0, dot1) != _header_b64) return TokenCheck::Invalid;
    auto sig = base64url_decode(std::string_view(token).substr(dot2 + 1));
    // The size has to be right before verification, which reads a fixed 64 bytes.
    if (!sig || sig->size() != crypto_sign_BYTES) return TokenCheck::Invalid;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(token.data()), dot2,
                                    reinterpret_cast<const unsigned char*>(_public.data())) != 0)
        return TokenCheck::Invalid;
    auto payload_text = base64url_decode(std::string_view(token).substr(dot1 + 1, dot2 - dot1 - 1));
    if (!payload_text) return TokenCheck::Invalid;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the next test.
    auto payload = json::parse(*payload_text, nullptr, false);
    if (!payload.is_object()) return TokenCheck::Invalid;
    // A missing claim or one of the wrong type reads as "" here and as -1 from num, so the checks
    // below can refuse it without an exception.
    auto str = [&](const char* k) { return payload.contains(k) && payload[k].is_string() ? payload[k].get<std::string>() : ""; };
    auto num = [&](const char* k) {
        return payload.contains(k) && payload[k].is_number_integer() ? payload[k].get<int64_t>() : int64_t{-1};
    };
    std::string sub = str("sub");
    if (str("aud") != _project || str("iss") != _issuer || sub.empty() || sub.size() > 128 || str("user_id") != sub)
        return TokenCheck::Invalid;
    int64_t now = now_s(), iat = num("iat"), exp = num("exp");
    // At a time of 1000, an iat of 1300 still passes and 1301 does not. A missing iat or exp is -1
    // and fails.
    if (iat < 0 || exp < 0 || iat > now + CLOCK_SKEW_S || num("auth_time") > now + CLOCK_SKEW_S) return TokenCheck::Invalid;
    // Never longer-lived than the tokens this server issues, however validly signed.
    if (exp - iat > int64_t(_lifetime)) return TokenCheck::Invalid;
    // Tested last, so Expired is said only of a token that passed the checks above.
    if (exp <= now) return TokenCheck::Expired;
    claims.uid = sub;
    claims.email = str("email");
    claims.email_verified = payload.value("email_verified", false);
    claims.iat = iat;
    claims.exp = exp;
    // A token without this claim counts as version 0.
    claims.token_version = std::max<int64_t>(0, num("token_version"));
    // The move empties payload, so it has to follow the last read from it.
    claims.token = std::make_shared<const json>(std::move(payload));
    return TokenCheck::Valid;
}

}  // namespace velquor::cloud
