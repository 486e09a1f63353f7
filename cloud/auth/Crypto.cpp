/*
 * Wraps libsodium's random numbers, base64 and SHA-256 in std::string calls. The base64 functions
 * share encode and decode and differ only in the variant they pass, except append_base64url, which
 * has its own coder and gives the same text as base64url_encode. Tokens are random bytes put
 * through that encoding, and crypto_init has to succeed before the rest is used.
 */
#include "cloud/auth/Crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace velquor::cloud {

void crypto_init() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_bytes(size_t count) {
    std::string out(count, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string random_token(size_t bytes) { return base64url_encode(random_bytes(bytes)); }

std::string random_id(size_t length) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(length, 'A');
    // randombytes_uniform gives each of the 62 characters the same chance. A random byte modulo 62
    // would favour the first eight, as 256 is 4 * 62 + 8.
    for (auto& c : out) c = alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
    return out;
}

namespace {
std::string encode(std::string_view data, int variant) {
    std::string out(sodium_base64_encoded_len(data.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(), variant);
    // The length from libsodium counts the closing zero, which is cut off here: 3 bytes reserve 5
    // characters and leave 4.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> decode(std::string_view text, int variant) {
    std::string out(text.size() * 3 / 4 + 3, '\0');
    size_t len = 0;
    const char* end = nullptr;
    // Because `end` is passed, libsodium stops at a foreign character without reporting an error.
    // Comparing it with the end of the text is what rejects trailing rubbish.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}
}  // namespace

std::string base64url_encode(std::string_view data) { return encode(data, sodium_base64_VARIANT_URLSAFE_NO_PADDING); }
void append_base64url(std::string& out, std::string_view data) {
    // A table of 64 bytes is one cache line, so the lookups do not show the data by their timing, as
    // libsodium's constant-time coder avoids too (at ten times the cost; an ID token is coded per answer).
    alignas(64) static constexpr char alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    auto in = reinterpret_cast<const unsigned char*>(data.data());
    size_t n = data.size(), at = out.size();
    // Whole groups of 3 bytes give 4 characters, and a rest of 1 or 2 gives 2 or 3: 32 bytes
    // become 10 * 4 + 3 = 43. The resize may move the buffer, so `data` must not point into `out`.
    out.resize(at + n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0));
    char* o = out.data() + at;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    // A last single byte fills two characters, with the low four bits of the second left zero: "M"
    // becomes "TQ". No padding follows.
    if (n - i == 1) {
        uint32_t v = uint32_t(in[i]) << 16;
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
    } else if (n - i == 2) {
        uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
    }
}
std::optional<std::string> base64url_decode(std::string_view text) { return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING); }
std::string base64_encode(std::string_view data) { return encode(data, sodium_base64_VARIANT_ORIGINAL); }
std::optional<std::string> base64_decode(std::string_view text) { return decode(text, sodium_base64_VARIANT_ORIGINAL); }

std::string sha256_hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Two digits per byte and the closing zero that sodium_bin2hex writes, which lets the array be
    // returned as a string of 64 characters.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace velquor::cloud
