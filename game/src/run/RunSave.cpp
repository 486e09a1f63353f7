/*
 * Stores a JSON object as text under a one-line header of kind, version, body length and checksum,
 * and takes such text apart again. Unsealing tests the header and the body's bytes before it
 * parses anything, so damaged text ends in a readable reason instead of half an object. The
 * readers in kept then fetch single values from the object, and a missing key, a wrong type or a
 * value out of range gives nullopt.
 */
#include "game/run/RunSave.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace game {

using platform::Json;

namespace {

// FNV-1a: not a defence against tampering (nothing on the player's own disk could be), only against
// a file cut short or damaged.
uint64_t checksum(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// to_chars writes no leading zeros, so the result is padded to the 16 digits that unseal_kept
// insists on: 0xab becomes fourteen zeros and "ab".
std::string hex(uint64_t v) {
    char buf[17];
    auto [end, ec] = std::to_chars(buf, buf + 16, v, 16);
    std::string out(buf, end);
    return std::string(16 - out.size(), '0') + out;
}

template <class T>
bool parse_number(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // from_chars also succeeds on a number with something after it, so "12x" is turned down only
    // because ptr stops before the end.
    return ec == std::errc{} && ptr == text.data() + text.size();
}

}  // namespace

std::string seal_kept(std::string_view kind, int version, const Json& object) {
    // Broken UTF-8 in a typed name is replaced rather than making the save fail.
    const std::string body = platform::dump_json(object);
    // Kind "run", version 3 and an empty object give "run 3 2 ", 16 hex digits, a newline and {}.
    // The kind must hold no space, or the header would split into more than four words.
    return std::string(kind) + " " + std::to_string(version) + " " + std::to_string(body.size()) + " " + hex(checksum(body)) + "\n" + body;
}

UnsealedRun unseal_kept(std::string_view kind, int expected_version, std::string_view text) {
    if (text.size() > MAX_RUN_FILE_BYTES) return {std::nullopt, "too large to be a kept file"};
    const size_t eol = text.find('\n');
    if (eol == std::string_view::npos || eol > 100) return {std::nullopt, "no header line"};
    std::string_view header = text.substr(0, eol), body = text.substr(eol + 1);
    std::vector<std::string_view> words;
    while (!header.empty()) {
        const size_t sp = header.find(' ');
        words.push_back(header.substr(0, sp));
        if (sp == std::string_view::npos) break;
        header.remove_prefix(sp + 1);
    }
    if (words.size() != 4 || words[0] != kind) return {std::nullopt, "not a " + std::string(kind) + " file"};
    int version = 0;
    if (!parse_number(words[1], version)) return {std::nullopt, "no format version"};
    // Tested before length and checksum, so a file of another version is reported as that and not
    // as damage.
    if (version != expected_version)
        return {std::nullopt, "format version " + std::string(words[1]) + ", not " + std::to_string(expected_version)};
    size_t length = 0;
    uint64_t sum = 0;
    if (!parse_number(words[2], length) || words[3].size() != 16 || !parse_number(words[3], sum, 16))
        return {std::nullopt, "a damaged header"};
    // The length counts bytes after the newline, and testing it first tells a cut file from one
    // altered in place.
    if (length != body.size()) return {std::nullopt, "cut short or grown: " + std::to_string(body.size()) + " bytes, not " + std::to_string(length)};
    if (checksum(body) != sum) return {std::nullopt, "the checksum does not match"};
    auto run = platform::parse_json(body);
    if (!run || !run->is_object()) return {std::nullopt, "not a JSON object"};
    return {std::move(run), {}};
}

namespace kept {

namespace {
// The pointer leads into the object, so it is good only while that object lives unchanged.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<int64_t> integer(const Json& object, std::string_view key, int64_t low, int64_t high) {
    const Json* v = member(object, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    // Without this, 9223372036854775808 would wrap to the lowest int64 and might pass the range
    // test as a negative number.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    const auto n = v->get<int64_t>();
    if (n < low || n > high) return std::nullopt;
    return n;
}

std::optional<int64_t> money(const Json& object, std::string_view key) { return integer(object, key, -MONEY_LIMIT, MONEY_LIMIT); }

std::optional<double> real(const Json& object, std::string_view key, double low, double high) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    // NaN compares false with both bounds, so the range test alone would let it through.
    if (!std::isfinite(d) || d < low || d > high) return std::nullopt;
    return d;
}

std::optional<bool> flag(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> text(const Json& object, std::string_view key, size_t limit) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    const auto& s = v->get_ref<const std::string&>();
    if (s.size() > limit) return std::nullopt;
    return s;
}

std::optional<std::vector<std::string>> texts(const Json& object, std::string_view key, size_t count) {
    const Json* v = member(object, key);
    if (!v || !v->is_array() || v->size() > count) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& e : *v) {
        // One bad element rejects the whole list, and the limit counts bytes, not characters.
        if (!e.is_string() || e.get_ref<const std::string&>().size() > TEXT_LIMIT) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

}  // namespace kept

}  // namespace game
