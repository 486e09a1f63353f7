/*
 * Turns the local high scores into text with one JSON object per line, and back. There are two
 * readers over the same line parser: one takes the whole text and silently drops bad lines, the
 * other pulls chunks from a callback, limits both rows and line length, and reports what it
 * skipped. The last function only picks the next two rows to exchange; the leaderboard page calls
 * it repeatedly until its list is in descending order.
 */
#include "game/accounts/HighScoreFile.h"

#include <algorithm>
#include <cmath>

#include "platform/Json.h"

namespace game {

using platform::Json;

std::string write_high_score_lines(const std::vector<HighScoreLine>& lines) {
    std::string out;
    for (const auto& l : lines) {
        // The score goes out under two keys, but parse_line requires and reads only score_value.
        Json j = {{"filename", l.filename},
                  {"parent", l.parent},
                  {"user_name", l.user_name},
                  {"score", l.score_value},
                  {"score_value", l.score_value}};
        // A name with broken UTF-8 (typed in the run-name field) must not make the whole save fail.
        out += platform::dump_json(j);
        out += '\n';
    }
    return out;
}

namespace {

std::optional<int64_t> whole_dollars(const Json& v) {
    if (v.is_number_integer()) {
        // A larger unsigned value would turn negative in int64_t: 9223372036854775808 is refused,
        // one less is accepted.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return v.get<int64_t>();
    }
    if (!v.is_number_float()) return std::nullopt;
    const double d = v.get<double>();
    // Older files may carry scores as reals; anything past the range of money is not a score.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    // Cuts toward zero, so 1250.75 gives 1250 and -1250.75 gives -1250.
    return static_cast<int64_t>(d);
}

std::optional<HighScoreLine> parse_line(std::string_view line) {
    auto j = platform::parse_json(line);
    if (!j || !j->is_object()) return std::nullopt;
    auto f = j->find("filename"), p = j->find("parent"), n = j->find("user_name"), s = j->find("score_value");
    if (f == j->end() || p == j->end() || n == j->end() || s == j->end()) return std::nullopt;
    if (!f->is_string() || !p->is_string() || !n->is_string()) return std::nullopt;
    auto score = whole_dollars(*s);
    if (!score) return std::nullopt;
    HighScoreLine out{f->get<std::string>(), p->get<std::string>(), n->get<std::string>(), *score};
    const std::string old_tab = "High Scores";
    // The local list now sits under a node named "Local", so a stored path through the older tab
    // name is rewritten to match. Only the first occurrence changes.
    if (auto at = out.parent.find(old_tab); at != std::string::npos) out.parent.replace(at, old_tab.size(), "Local");
    return out;
}

}  // namespace

std::vector<HighScoreLine> read_high_score_lines(std::string_view text) {
    std::vector<HighScoreLine> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto parsed = parse_line(line)) out.push_back(std::move(*parsed));
        // Steps past the newline; after a last line without one, start exceeds the size and the
        // loop ends.
        start = end + 1;
    }
    return out;
}

// The callback returns the number of bytes read, 0 at the end, or a negative value on failure. A
// failure sets read_error but keeps the rows gathered so far.
HighScoreLoad read_high_score_file(const ReadChunk& read, size_t keep, size_t max_line_bytes) {
    constexpr size_t LISTED_SKIPS = 10;
    HighScoreLoad out;
    std::string line;
    bool too_long = false;
    size_t number = 0;
    auto finish_line = [&] {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An over-long line has had its text cleared and would look blank, so too_long is tested
        // as well; it must count as skipped.
        const bool blank = line.find_first_not_of(" \t") == std::string::npos && !too_long;
        if (!blank) {
            auto parsed = too_long ? std::nullopt : parse_line(line);
            if (parsed) {
                out.rows.push_back(std::move(*parsed));
                if (out.rows.size() > keep) {
                    // The lowest score leaves; of equal ones the latest, as the list's own prune would.
                    auto lowest = out.rows.begin();
                    // The <= moves on to the last of equal scores: with keep 2 and scores 5, 3, 3,
                    // the second 3 is removed.
                    for (auto it = out.rows.begin(); it != out.rows.end(); ++it)
                        if (it->score_value <= lowest->score_value) lowest = it;
                    out.rows.erase(lowest);
                }
            } else {
                // Only the first ten line numbers are listed, while skipped_count goes on
                // counting.
                if (out.skipped.size() < LISTED_SKIPS) out.skipped.push_back(number);
                ++out.skipped_count;
            }
        }
        line.clear();
        too_long = false;
    };
    char buffer[16 * 1024];
    // True while a line has begun without its newline, so a last line lacking one is still
    // finished, and a file ending in a newline gains no extra line.
    bool pending = false;
    for (;;) {
        const std::ptrdiff_t got = read(buffer, sizeof buffer);
        if (got < 0) out.read_error = true;
        if (got <= 0) break;
        std::string_view chunk(buffer, static_cast<size_t>(got));
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            std::string_view part = chunk.substr(0, end);
            if (!too_long) {
                // Checked before appending, so the buffer never holds more than max_line_bytes of
                // text; the rest of such a line is passed over up to its newline.
                if (line.size() + part.size() > max_line_bytes) {
                    too_long = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.append(part);
                }
            }
            pending = true;
            if (end == std::string_view::npos) break;
            finish_line();
            pending = false;
            chunk.remove_prefix(end + 1);
        }
    }
    if (pending) finish_line();
    return out;
}

// Returns the earlier index first. For 5, 3, 4, 9 the lowest so far is 3 when 4 is reached, giving
// the pair (1, 2); after that swap, 9 gives (0, 3). Equal scores never form a pair, otherwise the
// caller's loop would swap them forever.
std::optional<std::pair<size_t, size_t>> next_score_swap(const std::vector<int64_t>& scores) {
    if (scores.size() < 2) return std::nullopt;
    // The scan takes A in order and, for each, every B in order; the first hit is the first A that
    // outscores some earlier row, paired with the first earlier row it outscores.
    int64_t lowest = scores[0];
    for (size_t a = 1; a < scores.size(); ++a) {
        // Beating the lowest earlier score proves that the inner scan will find a row, so it runs
        // only when there is a swap to return.
        if (scores[a] > lowest) {
            for (size_t b = 0; b < a; ++b)
                if (scores[b] < scores[a]) return std::make_pair(b, a);
        }
        if (scores[a] < lowest) lowest = scores[a];
    }
    return std::nullopt;
}

}  // namespace game
