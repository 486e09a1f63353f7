#pragma once

// The score distribution of many runs, and its histogram as CSV or SVG.

#include <cstdint>
#include <string>
#include <vector>

#include "Bots.h"

namespace sim {

struct Summary {
    size_t runs = 0, finished = 0;
    int64_t min = 0, q1 = 0, median = 0, q3 = 0, p90 = 0, p99 = 0, max = 0;
    double mean = 0;
    double share_above_zero = 0;  // of the finished runs
    double share_paid = 0;        // runs whose debt was paid
    int median_paid_day = 0;      // among those, 0: none paid
};

Summary summarize(const std::vector<Outcome>& outcomes);
std::string format_summary(const Summary& s);
std::string money(int64_t v);  // -$1,234

struct Bin {
    int64_t low = 0, high = 0;  // scores in [low, high)
    size_t count = 0;
};

// Bins of equal width on a signed logarithmic scale: scores run from minus tens of thousands to tens of
// millions, and equal-width bins would put nearly every run in one.
std::vector<Bin> histogram(const std::vector<Outcome>& outcomes, int bins = 40);
std::string histogram_csv(const std::vector<Bin>& bins);
std::string histogram_svg(const std::vector<Bin>& bins, const std::string& title);

}  // namespace sim
