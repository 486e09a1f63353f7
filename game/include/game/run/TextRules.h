#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view NUMBERS = "0123456789";
inline constexpr std::string_view NAME_CHARACTERS = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890_";

// Forbidden in player names, matched as substrings in any letter case.
extern const std::array<std::string_view, 16> bad_words;

// An amount with thousands separators and no currency sign: 1234567 → "1,234,567", -50 → "-50".
std::string comma_sep(int64_t number);

bool contains_letters(std::string_view text);
bool contains_numbers(std::string_view text);
// Also false for text that is not UTF-8 or holds a hidden control (below). Linear in the length.
bool is_valid_player_name(std::string_view typed);

// The longest player or run name, in characters; the name fields refuse more.
inline constexpr size_t MAX_NAME_LENGTH = 32;
inline constexpr size_t MAX_EMAIL_LENGTH = 254;
inline constexpr size_t MAX_PASSWORD_LENGTH = 128;

// Controls and bidirectional formatting characters, which would hide or reorder what a name shows.
bool is_hidden_control(char32_t c);
// A run name as it may be stored: valid UTF-8, no hidden controls, at most MAX_NAME_LENGTH characters.
std::string clean_run_name(std::string_view typed);

}  // namespace game
