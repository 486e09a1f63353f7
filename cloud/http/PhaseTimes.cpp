/*
 * Counts durations in one logarithmic histogram per phase and prints percentiles from them.
 * Threads add to shared atomic counters without a lock, and printing reads the same counters, so a
 * report made while others still add is only approximate. Values are nanoseconds inside and
 * milliseconds in the report.
 */
#include "cloud/http/PhaseTimes.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace velquor::cloud::phases {
namespace {

// 16 buckets per power of two: each within 6 % of the values it holds.
constexpr int SUB = 16;
constexpr int BUCKETS = 64 * SUB;

struct Histogram {
    std::array<std::atomic<uint64_t>, BUCKETS> counts{};
};

std::array<Histogram, COUNT>& histograms() {
    static std::array<Histogram, COUNT> h;
    return h;
}

// Values below 16 have a bucket each; above that the top bit picks a group of 16 and the next four
// bits the place in it. For 100, top is 6 and 100 >> 2 is 25, so the bucket is 3 * 16 + 9 = 57,
// which holds 100 to 103.
int bucket_of(uint64_t v) {
    if (v < SUB) return int(v);
    int top = 63 - __builtin_clzll(v);  // >= 4
    return (top - 3) * SUB + int((v >> (top - 4)) & (SUB - 1));
}

// The inverse of bucket_of, giving the smallest value of a bucket: 57 gives top 6 and (16 | 9) <<
// 2 = 100.
uint64_t low_of(int b) {
    if (b < SUB) return uint64_t(b);
    int top = b / SUB + 3;
    return (uint64_t(SUB) | uint64_t(b % SUB)) << (top - 4);
}

const char* const NAMES[COUNT] = {"queued", "read", "handler", "answer", "to thread", "write", "client", "total"};

}  // namespace

bool enabled() {
    static const bool on = [] {
        const char* v = std::getenv("VELQUOR_CLOUD_PHASES");
        return v && *v && *v != '0';
    }();
    return on;
}

int64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void add(Phase phase, int64_t ns) {
    // A negative difference cast to unsigned would land in the highest bucket and spoil the
    // maximum and the mean.
    if (ns < 0) ns = 0;
    histograms()[phase].counts[bucket_of(uint64_t(ns))].fetch_add(1, std::memory_order_relaxed);
}

void print(std::ostream& out) {
    char line[256];
    std::snprintf(line, sizeof line, "phases (ms)   %10s %8s %8s %8s %8s %8s %8s\n", "count", "p50", "p90", "p99", "p99.9", "max",
                  "mean");
    out << line;
    for (int p = 0; p < COUNT; ++p) {
        auto& h = histograms()[p];
        uint64_t n = 0;
        double sum = 0;
        int last = -1;
        for (int b = 0; b < BUCKETS; ++b) {
            uint64_t c = h.counts[b].load(std::memory_order_relaxed);
            n += c;
            sum += double(c) * double(low_of(b));
            if (c) last = b;
        }
        // An empty phase is skipped, which also keeps n - 1 from wrapping and the mean from
        // dividing by zero.
        if (!n) continue;
        auto at = [&](double q) {
            // The rank of the wanted sample, counted from 1: with n = 5 the median is 0.5 * 4 + 1
            // = 3, the third.
            uint64_t want = uint64_t(q * double(n - 1)) + 1, seen = 0;
            for (int b = 0; b < BUCKETS; ++b)
                if ((seen += h.counts[b].load(std::memory_order_relaxed)) >= want) return double(low_of(b)) / 1e6;
            return 0.0;
        };
        std::snprintf(line, sizeof line, "  %-11s %10llu %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", NAMES[p], (unsigned long long)n, at(0.5),
                      at(0.9), at(0.99), at(0.999), double(low_of(last)) / 1e6, sum / double(n) / 1e6);
        out << line;
    }
}

}  // namespace velquor::cloud::phases
