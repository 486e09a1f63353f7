#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// One line of the local score file.
struct HighScoreLine {
    std::string filename;  // the row template the row is built from
    std::string parent;    // the path of the list that holds the row
    std::string user_name;
    int64_t score_value = 0;
};

// The id written as "filename" for the local row template.
inline constexpr std::string_view SCORE_ROW_TEMPLATE = "ScoreContainer";

// One JSON object per line, each ending with a line break.
std::string write_high_score_lines(const std::vector<HighScoreLine>& lines);
// Lines that do not parse, are not objects, or lack a member of the right type are skipped; so is a
// score that is not a whole number of dollars in range. "High Scores" in a parent reads as "Local".
std::vector<HighScoreLine> read_high_score_lines(std::string_view text);

// A score file read line by line: the best `keep` rows in file order, and what could not be read.
struct HighScoreLoad {
    std::vector<HighScoreLine> rows;
    std::vector<size_t> skipped;  // 1-based numbers of the non-blank lines that hold no score row
    size_t skipped_count = 0;     // all of them; `skipped` keeps only the first few
    bool read_error = false;
};

// A game-written line is under 200 bytes; a longer one than this is damage and is skipped unread.
inline constexpr size_t MAX_SCORE_LINE_BYTES = 64 * 1024;

// Reads any amount of text with memory bounded by one line and `keep` rows. Past `keep` rows the
// lowest score goes (the latest of equal ones), so the best `keep` remain whatever the file's size.
// `read` fills a buffer and says how much it got: 0 at the end, -1 on a read error.
using ReadChunk = std::function<std::ptrdiff_t(char* buffer, size_t size)>;
HighScoreLoad read_high_score_file(const ReadChunk& read, size_t keep, size_t max_line_bytes = MAX_SCORE_LINE_BYTES);

// The sort's next step: the first pair (A after B, A scoring more) that a scan of every A and then
// every B, both in list order, finds; returns B's and A's positions.
std::optional<std::pair<size_t, size_t>> next_score_swap(const std::vector<int64_t>& scores);

}  // namespace game
