#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/run/RunHistory.h"

namespace game {

class Global;
struct ShellTexts;

// The days of a run for its chart: every day closed so far, and today as it stands (their prices left out).
std::vector<DayRecord> chart_days(const Global& run);

// The run's story for the end popup: net worth, cash, stock at market value and debt over the run's days,
// the days of big events marked with their letter, as a small SVG document (no script, no outside reference),
// in the words of the data files.
std::string run_chart_svg(const std::vector<DayRecord>& days, int total_days, const ShellTexts& texts);

// A big event's letter on a chart and what it was, in the data files' words (the driver's picture uses
// them too).
struct ChartEventWords {
    const std::string& mark;
    const std::string& title;
};
ChartEventWords chart_event_words(RunEvent e, const ShellTexts& texts);

// An image address the page can show without a file: data:image/svg+xml;base64,…
std::string svg_data_url(std::string_view svg);

}  // namespace game
