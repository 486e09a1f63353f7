#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace game::lotto {

// Prices, captions, names and prize ranges by reward tier and ticket size (1 small, 2 medium, 3 large).
// A tier outside 0..2 is read as tier 0.

struct PrizeRange {
    int64_t low, high;  // a prize is a truncated draw in [low, high)
};

inline constexpr std::array<std::array<int64_t, 3>, 3> PRICES{{{100, 250, 1000}, {2000, 5000, 10000}, {25000, 50000, 100000}}};
inline constexpr std::array<std::array<std::string_view, 3>, 3> CAPTIONS{
    {{"$100", "$250", "$1,000"}, {"$2k", "$5k", "$10k"}, {"$25k", "$50k", "$100k"}}};
inline constexpr std::array<std::string_view, 3> NAMES{"Velquor Small Ball Lotto", "Velquor Big Ball Lotto", "Velquor All-Ball Mega Lotto"};
inline constexpr std::array<std::array<PrizeRange, 3>, 3> PRIZES{{
    {{{10, 250}, {75, 1000}, {100, 5000}}},
    {{{500, 5000}, {2000, 20000}, {5000, 50000}}},
    {{{5000, 100000}, {10000, 250000}, {25000, 1000000}}},
}};

inline constexpr size_t tier_index(int tier) { return tier >= 0 && tier <= 2 ? static_cast<size_t>(tier) : 0; }
inline constexpr bool valid_size(int size) { return size >= 1 && size <= 3; }

inline constexpr int64_t price(int tier, int size) {
    return valid_size(size) ? PRICES[tier_index(tier)][static_cast<size_t>(size - 1)] : 0;
}
inline constexpr std::string_view caption(int tier, int size) {
    return valid_size(size) ? CAPTIONS[tier_index(tier)][static_cast<size_t>(size - 1)] : "";
}
inline constexpr std::string_view name(int tier) { return NAMES[tier_index(tier)]; }
inline constexpr PrizeRange prize_range(int tier, int size) { return PRIZES[tier_index(tier)][static_cast<size_t>(size - 1)]; }

}  // namespace game::lotto
