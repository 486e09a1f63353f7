#pragma once

#include <cstdint>

// Operations broadcast to the account screens' groups.

namespace game {

// Group "leaderboard": a finished run with a positive score.
struct RunRecorder {
    virtual ~RunRecorder() = default;
    virtual void add_run(int64_t score) = 0;
};

// Group "login": a sign-in completed elsewhere (the phone's own sign-in).
struct LoginListener {
    virtual ~LoginListener() = default;
    virtual void player_logged_in() = 0;
};

// The root screen: reloads the online leaderboard once a profile is loaded (it knows whether one is).
struct LeaderboardRefresher {
    virtual ~LeaderboardRefresher() = default;
    virtual void refresh_leaderboard() = 0;
};

}  // namespace game
