#pragma once

// The server's half of the daily challenge: plays a posted run log again with the game's own rules and
// says what it scores, or why the log is not an honest run of that day. No trust in anything the log
// claims: the seed must be the day's, every input must be one a player could have made on the city
// screen at that moment, and the run must end exactly where the log does.

#include <cstdint>
#include <string>
#include <string_view>

#include "RunLog.h"
#include "game/content/Content.h"
#include "platform/Json.h"

namespace verify {

// What one check may cost at most: a run honestly played is a few hundred inputs and a few kilobytes.
struct DailyLimits {
    size_t max_bytes = 1u << 20;
    size_t max_commands = 20000;
    double max_cpu_seconds = 1.0;  // of the checker's processor time
};

struct DailyVerdict {
    bool ok = false;
    std::string error;  // for a player to read: what is wrong with the log
    int64_t score = 0;
    size_t commands = 0;
    // Names the run's inputs (32 hex digits): two posts with the same are the same run, whoever posts it.
    std::string inputs;
    platform::Json to_json() const;
};

DailyVerdict check_daily(std::string_view day, std::string_view log_text, game::Content content, const DailyLimits& limits = {});

}  // namespace verify
