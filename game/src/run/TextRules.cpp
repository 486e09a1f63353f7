#include "game/run/TextRules.h"

#include <algorithm>
#include <vector>

namespace game {

const std::array<std::string_view, 16> bad_words = {
    "fuck", "f4ck", "fuk", "shit", "sh1t", "bitch", "b1tch", "cunt", "cock", "c0ck", "whore", "wh0re", "slut", "5lut", "nazi", "n4zi",
};

std::string comma_sep(int64_t number) {
    std::string digits = std::to_string(number);
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const size_t len = digits.size();
    std::string out = sign;
    out.reserve(sign.size() + len + len / 3);
    for (size_t i = 0; i < len; ++i) {
        if (i != 0 && i % 3 == len % 3) out += ',';
        out += digits[i];
    }
    return out;
}

bool contains_letters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return LETTERS.find(lower) != std::string_view::npos;
    });
}

bool contains_numbers(std::string_view text) { return text.find_first_of(NUMBERS) != std::string_view::npos; }

namespace {

// Names are compared character by character, so decode UTF-8 into code points first; a malformed
// byte stands for itself.
std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            n = 1;
            cp = b;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

bool is_name_character(char32_t c) { return c < 128 && NAME_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos; }

char32_t lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool contains_ignoring_case(const std::vector<char32_t>& text, std::string_view word) {
    if (word.empty() || word.size() > text.size()) return word.empty();
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < word.size() && match; ++k) match = lower(text[i + k]) == lower(static_cast<unsigned char>(word[k]));
        if (match) return true;
    }
    return false;
}

bool is_valid_file_name(const std::vector<char32_t>& name) {
    if (name.empty() || name.front() <= 32 || name.back() <= 32) return false;
    constexpr std::u32string_view forbidden = U":/\\?*\"|%<>";
    return std::none_of(name.begin(), name.end(), [&](char32_t c) { return forbidden.find(c) != std::u32string_view::npos; });
}

}  // namespace

bool is_valid_player_name(std::string_view typed) {
    const std::vector<char32_t> text = decode(typed);

    std::vector<char32_t> cleaned;
    constexpr std::u32string_view removed = U".:@/\"";
    for (char32_t c : text)
        if (removed.find(c) == std::u32string_view::npos) cleaned.push_back(c);

    size_t tail_end = text.size();
    while (tail_end > 0 && is_name_character(text[tail_end - 1])) --tail_end;
    const std::vector<char32_t> tail_set(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(tail_end));

    std::vector<char32_t> candidate = cleaned;
    while (!candidate.empty() && std::find(tail_set.begin(), tail_set.end(), candidate.back()) != tail_set.end()) candidate.pop_back();

    for (std::string_view word : bad_words) {
        if (contains_ignoring_case(candidate, word)) {
            candidate.clear();
            break;
        }
    }
    return candidate == text && is_valid_file_name(candidate);
}

}  // namespace game
