#pragma once
// Counts events per key (a client address, an account) over a sliding window, approximated from the
// current and the previous fixed window as most API gateways do.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velquor::cloud {

class RateLimiter {
public:
    RateLimiter(unsigned limit, int64_t window_ms) : _limit(limit), _window_ms(window_ms) {}

    // Counts one event; false when the key had already reached the limit (the event is then not counted).
    bool take(const std::string& key, int64_t now_ms);
    // Whether the key has reached the limit, without counting anything.
    bool exhausted(const std::string& key, int64_t now_ms);
    void add(const std::string& key, int64_t now_ms);

private:
    struct Counter {
        int64_t window = 0;  // index of the current window
        unsigned current = 0;
        unsigned previous = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Counter> counters;
    };
    double estimate(Counter& c, int64_t now_ms) const;
    Shard& shard(const std::string& key);

    unsigned _limit;
    int64_t _window_ms;
    std::array<Shard, 16> _shards;
};

}  // namespace velquor::cloud
