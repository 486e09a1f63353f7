/*
 * Reduces the outcomes of many runs to summary figures and a histogram, and renders both as text
 * for the caller to print or save. Score figures and bins leave out unfinished runs, while the
 * debt figures count them too. The bins are spaced evenly on a signed logarithmic scale, so scores
 * are converted to that scale for sorting into bins and the edges are converted back to money for
 * display.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Nearest rank: the value at or below which share q of the sorted values lie.
int64_t rank(const std::vector<int64_t>& sorted, double q) {
    // The values must already be in ascending order. For ten values and q = 0.25, ceil(2.5) is
    // rank 3, so index 2 is returned.
    if (sorted.empty()) return 0;
    auto i = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, i == 0 ? 0 : i - 1)];
}

// Adding 1 keeps the logarithm defined at 0 and maps 0 to 0. A score of 999 becomes 3 and -999
// becomes -3, so order is kept across zero.
double to_log(int64_t s) {
    const double magnitude = std::log10(1.0 + std::fabs(static_cast<double>(s)));
    return s < 0 ? -magnitude : magnitude;
}

// The inverse of to_log: 3 gives back 999. Rounding removes the small error that the
// floating-point power can leave.
int64_t from_log(double k) {
    const double v = std::pow(10.0, std::fabs(k)) - 1.0;
    return static_cast<int64_t>(std::llround(k < 0 ? -v : v));
}

}  // namespace

std::string money(int64_t v) {
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart in its own type.
    const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(m), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 1234567 gets one before the
        // 2 and one before the 5. The test on i keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (v < 0 ? "-$" : "$") + out;
}

Summary summarize(const std::vector<Outcome>& outcomes) {
    Summary s;
    s.runs = outcomes.size();
    std::vector<int64_t> scores;
    std::vector<int> paid_days;
    // Summed as a double, so that many large scores cannot overflow an integer.
    double total = 0;
    size_t above = 0;
    for (const Outcome& o : outcomes) {
        // This comes before the finished test, so a run that paid its debt and then got stuck
        // still counts. share_paid matches that by dividing by all runs.
        if (o.debt_paid_day > 0) paid_days.push_back(o.debt_paid_day);
        if (!o.finished) continue;
        scores.push_back(o.score);
        total += static_cast<double>(o.score);
        if (o.score > 0) ++above;
    }
    s.finished = scores.size();
    // rank and the front and back reads below depend on this order.
    std::sort(scores.begin(), scores.end());
    std::sort(paid_days.begin(), paid_days.end());
    if (!scores.empty()) {
        s.min = scores.front();
        s.max = scores.back();
        s.q1 = rank(scores, 0.25);
        s.median = rank(scores, 0.5);
        s.q3 = rank(scores, 0.75);
        s.p90 = rank(scores, 0.9);
        s.p99 = rank(scores, 0.99);
        s.mean = total / static_cast<double>(scores.size());
        s.share_above_zero = static_cast<double>(above) / static_cast<double>(scores.size());
    }
    if (s.runs) s.share_paid = static_cast<double>(paid_days.size()) / static_cast<double>(s.runs);
    // Takes the lower middle day for an even count: of four days, 5 / 2 - 1 = 1 picks the second.
    if (!paid_days.empty()) s.median_paid_day = paid_days[std::min(paid_days.size() - 1, (paid_days.size() + 1) / 2 - 1)];
    return s;
}

std::string format_summary(const Summary& s) {
    char line[160];
    std::string out;
    auto add = [&](const char* name, const std::string& value) {
        std::snprintf(line, sizeof line, "%-22s %s\n", name, value.c_str());
        out += line;
    };
    add("runs", std::to_string(s.runs) + (s.finished == s.runs ? "" : " (" + std::to_string(s.runs - s.finished) + " did not finish)"));
    add("min", money(s.min));
    add("first quartile", money(s.q1));
    add("median", money(s.median));
    add("third quartile", money(s.q3));
    add("90th percentile", money(s.p90));
    add("99th percentile", money(s.p99));
    add("max", money(s.max));
    add("mean", money(static_cast<int64_t>(std::llround(s.mean))));
    // Two decimals, so that one run in ten thousand does not round away.
    std::snprintf(line, sizeof line, "%.2f %%", 100.0 * s.share_above_zero);
    // `line` is copied into a temporary string before add overwrites the same buffer.
    add("share above 0", line);
    std::snprintf(line, sizeof line, "%.2f %%", 100.0 * s.share_paid);
    add("share debt paid", line);
    add("median day debt paid", s.median_paid_day ? std::to_string(s.median_paid_day) : "never");
    return out;
}

std::vector<Bin> histogram(const std::vector<Outcome>& outcomes, int bins) {
    std::vector<double> keys;
    for (const Outcome& o : outcomes)
        if (o.finished) keys.push_back(to_log(o.score));
    if (keys.empty() || bins < 1) return {};
    const auto [lo_it, hi_it] = std::minmax_element(keys.begin(), keys.end());
    const double lo = *lo_it, hi = *hi_it;
    // When all scores are equal there is no range to divide, so one bin with a nonzero width holds
    // them all.
    const double width = hi > lo ? (hi - lo) / bins : 1.0;
    std::vector<Bin> out(static_cast<size_t>(hi > lo ? bins : 1));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].low = from_log(lo + width * static_cast<double>(i));
        // The upper edge is exclusive, so the last bin ends one above the highest score. Scores
        // from 0 to 999 in three bins give 0 to 9, 9 to 99 and 99 to 1000.
        out[i].high = i + 1 == out.size() ? from_log(hi) + 1 : from_log(lo + width * static_cast<double>(i + 1));
    }
    for (double k : keys) {
        auto i = static_cast<size_t>((k - lo) / width);
        // The highest key lands exactly on the end of the range, one past the last index, and is
        // brought back into the last bin.
        out[std::min(i, out.size() - 1)].count += 1;
    }
    return out;
}

std::string histogram_csv(const std::vector<Bin>& bins) {
    std::string out = "low,high,runs\n";
    for (const Bin& b : bins) out += std::to_string(b.low) + "," + std::to_string(b.high) + "," + std::to_string(b.count) + "\n";
    return out;
}

std::string histogram_svg(const std::vector<Bin>& bins, const std::string& title) {
    const int W = 760, H = 340, left = 50, right = 70, top = 30, bottom = 90;
    // Starting at 1 avoids a division by zero when no bin has a count.
    size_t peak = 1;
    for (const Bin& b : bins) peak = std::max(peak, b.count);
    const double bar = bins.empty() ? 0 : static_cast<double>(W - left - right) / static_cast<double>(bins.size());
    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof buf, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"10\">\n", W, H);
    out += buf;
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    std::string safe;
    for (char c : title) safe += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"18\" font-size=\"13\">", left);
    // The title is appended outside `buf`, so its length is not bound by the buffer.
    out += buf + safe + "</text>\n";
    std::snprintf(buf, sizeof buf, "<text x=\"4\" y=\"%d\">%zu</text>\n", top + 10, peak);
    out += buf;
    for (size_t i = 0; i < bins.size(); ++i) {
        // The plot is 340 - 30 - 90 = 220 high, so a bin with half the peak count gets a bar of
        // 110. As y grows downwards in SVG, the bar's top is its height subtracted from the
        // baseline.
        const double h = static_cast<double>(H - top - bottom) * static_cast<double>(bins[i].count) / static_cast<double>(peak);
        const double x = left + bar * static_cast<double>(i);
        const char* colour = bins[i].high <= 0 ? "#c0392b" : "#2e86c1";
        std::snprintf(buf, sizeof buf, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"><title>%zu runs</title></rect>\n", x,
                      H - bottom - h, std::max(1.0, bar - 1), h, colour, bins[i].count);
        out += buf;
        // Labels go on each fifth bin and on the last, since one per bar would overlap.
        if (i % 5 == 0 || i + 1 == bins.size()) {
            std::snprintf(buf, sizeof buf, "<text transform=\"translate(%.1f,%d) rotate(60)\">%s</text>\n", x, H - bottom + 12, money(bins[i].low).c_str());
            out += buf;
        }
    }
    std::snprintf(buf, sizeof buf, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, H - bottom, W - right, H - bottom);
    out += buf;
    std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\">score, on a signed logarithmic scale (red: at or below $0)</text>\n", left, H - 6);
    out += buf;
    out += "</svg>\n";
    return out;
}

}  // namespace sim
