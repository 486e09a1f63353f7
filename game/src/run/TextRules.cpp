#include "game/run/TextRules.h"

#include "base/Utf8.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace game {

const std::array<std::string_view, 16> bad_words = {
    "fuck", "f4ck", "fuk", "shit", "sh1t", "bitch", "b1tch", "cunt", "cock", "c0ck", "whore", "wh0re", "slut", "5lut", "nazi", "n4zi",
};

std::string comma_sep(int64_t number) {
    // Built right to left in a small buffer: every shown amount passes through here each day.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    // Negated as unsigned, so the lowest int64 keeps its digits.
    uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    int digits = 0;
    do {
        if (digits != 0 && digits % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
        ++digits;
    } while (rest != 0);
    if (number < 0) *--p = '-';
    return std::string(p, static_cast<size_t>(end - p));
}

bool contains_letters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return LETTERS.find(lower) != std::string_view::npos;
    });
}

bool contains_numbers(std::string_view text) { return text.find_first_of(NUMBERS) != std::string_view::npos; }

namespace {

// Names are compared character by character, so decode UTF-8 into code points first. Nothing when the
// text is not UTF-8 (stray bytes, overlong forms, surrogates): such a name could show as anything.
std::optional<std::u32string> decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < shortest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += n;
    }
    return out;
}

bool is_name_character(char32_t c) { return c < 128 && NAME_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos; }

char32_t lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool contains_ignoring_case(std::u32string_view text, std::string_view word) {
    if (word.empty() || word.size() > text.size()) return word.empty();
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < word.size() && match; ++k) match = lower(text[i + k]) == lower(static_cast<unsigned char>(word[k]));
        if (match) return true;
    }
    return false;
}

bool is_valid_file_name(std::u32string_view name) {
    if (name.empty() || name.front() <= 32 || name.back() <= 32) return false;
    constexpr std::u32string_view forbidden = U":/\\?*\"|%<>";
    return std::none_of(name.begin(), name.end(), [&](char32_t c) { return forbidden.find(c) != std::u32string_view::npos; });
}

void encode(char32_t c, std::string& out) { base::append_utf8(out, c); }

}  // namespace

bool is_hidden_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)     // C0, DEL and C1 controls
           || c == 0x061C || c == 0x200E || c == 0x200F  // bidirectional marks
           || (c >= 0x202A && c <= 0x202E)              // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)              // isolates
           || c == 0x2028 || c == 0x2029;               // line and paragraph separators
}

bool is_valid_player_name(std::string_view typed) {
    const std::optional<std::u32string> decoded = decode(typed);
    if (!decoded) return false;
    const std::u32string& text = *decoded;
    // A name that others see must read as it is stored: no controls, no reordering.
    if (std::any_of(text.begin(), text.end(), is_hidden_control)) return false;

    std::u32string cleaned;
    cleaned.reserve(text.size());
    constexpr std::u32string_view removed = U".:@/\"";
    for (char32_t c : text)
        if (removed.find(c) == std::u32string_view::npos) cleaned.push_back(c);

    size_t tail_end = text.size();
    while (tail_end > 0 && is_name_character(text[tail_end - 1])) --tail_end;
    // A set, so that trimming the candidate stays linear in the name's length.
    const std::unordered_set<char32_t> tail_set(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(tail_end));

    std::u32string_view candidate = cleaned;
    while (!candidate.empty() && tail_set.count(candidate.back())) candidate.remove_suffix(1);

    for (std::string_view word : bad_words) {
        if (contains_ignoring_case(candidate, word)) return false;
    }
    return candidate == text && is_valid_file_name(candidate);
}

std::string clean_run_name(std::string_view typed) {
    // Stray bytes and hidden controls go; what is left is cut to the field's length.
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < typed.size() && characters < MAX_NAME_LENGTH;) {
        const auto b = static_cast<unsigned char>(typed[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        auto one = n <= typed.size() - i ? decode(typed.substr(i, n)) : std::nullopt;
        if (!one) {
            ++i;
            continue;
        }
        i += n;
        if (is_hidden_control((*one)[0])) continue;
        encode((*one)[0], out);
        ++characters;
    }
    return out;
}

}  // namespace game
