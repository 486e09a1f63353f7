#pragma once
// ID tokens: JWTs with the claims Firebase's ID tokens carry, signed with Ed25519 ("EdDSA"). The public
// key is published as a JWK set, so that another service can check our tokens without a secret.
// Verified tokens are remembered until they expire, because a signature check costs far more than an
// HTTP request.
#include <array>
#include <cstdint>
#include <mutex>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "cloud/storage/Storage.h"

namespace velquor::cloud {

struct IdClaims {
    std::string uid;
    std::string email;
    bool email_verified = false;
    int64_t iat = 0;
    int64_t exp = 0;
    int64_t token_version = 0;
    // Every claim, for the security rules' request.auth.token; shared, as claims are copied out of the cache per request.
    std::shared_ptr<const nlohmann::json> token;
};

enum class TokenCheck { Valid, Invalid, Expired };

class IdTokenSigner {
public:
    // secret_key: libsodium's 64-byte Ed25519 secret key.
    IdTokenSigner(std::string secret_key, std::string project, unsigned lifetime_s);

    static std::string generate_secret_key();

    std::string sign(const UserRecord& user, int64_t auth_time_s) const;
    TokenCheck verify(const std::string& token, IdClaims& claims);

    unsigned lifetime_s() const { return _lifetime; }
    const std::string& project() const { return _project; }
    nlohmann::json jwks() const;

private:
    TokenCheck verify_uncached(const std::string& token, IdClaims& claims) const;

    std::string _secret;
    std::string _public;
    std::string _kid;
    std::string _project;
    std::string _issuer;
    std::string _header_b64;
    unsigned _lifetime;

    static constexpr size_t SHARDS = 16;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, IdClaims> tokens;
    };
    std::array<Shard, SHARDS> _cache;
};

}  // namespace velquor::cloud
