#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/content/RewardTiers.h"

namespace game::lotto {

// Prices, captions, names and prize ranges by reward tier and ticket size (1 small, 2 medium, 3 large).
// A tier outside the reward tiers is read as the first.

inline constexpr int TICKET_SIZES = 3;

struct PrizeRange {
    int64_t low, high;  // a prize is a truncated draw in [low, high)
};

template <typename T>
using ByTier = std::array<T, REWARD_TIERS>;
template <typename T>
using BySize = std::array<T, TICKET_SIZES>;

inline constexpr ByTier<BySize<int64_t>> PRICES{{{100, 250, 1000}, {2000, 5000, 10000}, {25000, 50000, 100000}}};
inline constexpr ByTier<BySize<std::string_view>> CAPTIONS{
    {{"$100", "$250", "$1,000"}, {"$2k", "$5k", "$10k"}, {"$25k", "$50k", "$100k"}}};
inline constexpr ByTier<std::string_view> NAMES{"Velquor Small Ball Lotto", "Velquor Big Ball Lotto", "Velquor All-Ball Mega Lotto"};
inline constexpr ByTier<BySize<PrizeRange>> PRIZES{{
    {{{10, 250}, {75, 1000}, {100, 5000}}},
    {{{500, 5000}, {2000, 20000}, {5000, 50000}}},
    {{{5000, 100000}, {10000, 250000}, {25000, 1000000}}},
}};

// std::array fills what its list leaves out with zeros; a tier or size missing from a table stops the build.
constexpr bool every_tier_filled() {
    for (size_t t = 0; t < REWARD_TIERS; ++t) {
        if (NAMES[t].empty()) return false;
        for (size_t s = 0; s < TICKET_SIZES; ++s)
            if (PRICES[t][s] <= 0 || CAPTIONS[t][s].empty() || PRIZES[t][s].low >= PRIZES[t][s].high) return false;
    }
    return true;
}
static_assert(every_tier_filled(), "each lotto table needs an entry for every reward tier and ticket size");

inline constexpr size_t tier_index(int tier) { return tier >= 0 && tier <= HIGHEST_REWARD_TIER ? static_cast<size_t>(tier) : 0; }
inline constexpr bool valid_size(int size) { return size >= 1 && size <= TICKET_SIZES; }

inline constexpr int64_t price(int tier, int size) {
    return valid_size(size) ? PRICES[tier_index(tier)][static_cast<size_t>(size - 1)] : 0;
}
inline constexpr std::string_view caption(int tier, int size) {
    return valid_size(size) ? CAPTIONS[tier_index(tier)][static_cast<size_t>(size - 1)] : "";
}
inline constexpr std::string_view name(int tier) { return NAMES[tier_index(tier)]; }
inline constexpr PrizeRange prize_range(int tier, int size) { return PRIZES[tier_index(tier)][static_cast<size_t>(size - 1)]; }

}  // namespace game::lotto
