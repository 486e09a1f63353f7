#pragma once

// The story of a run as a picture: cash, stock at market value, debt and net worth over the days, with the
// days of big events marked. Drawn here, outside the game's rules, from the run model's history.

#include <cstdint>
#include <string>
#include <vector>

#include "game/run/Global.h"
#include "platform/Json.h"

namespace game {
struct ShellTexts;
}

namespace headless {

// The run's closed days, and today so far if it is not closed yet.
std::vector<game::DayRecord> chart_days(const game::Global& run);
platform::Json chart_json(const std::vector<game::DayRecord>& days);

// A PNG file's bytes, in the end popup's words.
std::string chart_png(const std::vector<game::DayRecord>& days, int total_days, const game::ShellTexts& texts, int width = 720,
                      int height = 400);

std::string base64(const std::string& bytes);

}  // namespace headless
