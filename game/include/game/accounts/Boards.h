#pragma once

#include <cstddef>

namespace game {

// A board of players' scores, the online leaderboard and the day's alike, lists its best 100.
inline constexpr size_t BOARD_TOP = 100;

}  // namespace game
