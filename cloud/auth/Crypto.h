#pragma once
// Small wrappers over libsodium for the server's secrets: random tokens, digests and encodings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquor::cloud {

// Must run once before any other call here (it is safe to call again).
void crypto_init();

std::string random_bytes(size_t count);
// An unguessable token: `bytes` random bytes in unpadded base64url.
std::string random_token(size_t bytes = 32);
// A random id in [A-Za-z0-9], the alphabet of Firebase's generated ids.
std::string random_id(size_t length);

std::string base64url_encode(std::string_view data);
// Appends the encoding to `out` (no temporary string).
void append_base64url(std::string& out, std::string_view data);
std::optional<std::string> base64url_decode(std::string_view text);
std::string base64_encode(std::string_view data);
std::optional<std::string> base64_decode(std::string_view text);

// Lower-case hex of SHA-256: how refresh tokens and out-of-band codes are stored, so that a copy of the
// database does not hand out working tokens.
std::string sha256_hex(std::string_view data);

}  // namespace velquor::cloud
