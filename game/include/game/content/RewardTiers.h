#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace game {

// The run's reward tiers, the lowest first, by the cash a run must be above to climb into each. A run
// starts in the first and climbs one tier at a time, on a sale that leaves its cash above the next mark.
// Everything priced by tier (the race cups, the lotto tables) holds one entry per tier, and the kept run
// accepts no tier past the last.
inline constexpr std::array<int64_t, 3> REWARD_TIER_CASH{0, 100000, 1000000};
inline constexpr size_t REWARD_TIERS = REWARD_TIER_CASH.size();
inline constexpr int HIGHEST_REWARD_TIER = static_cast<int>(REWARD_TIERS) - 1;

}  // namespace game
