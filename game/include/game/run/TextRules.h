#pragma once

#include <array>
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
bool is_valid_player_name(std::string_view typed);

}  // namespace game
