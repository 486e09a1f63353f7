/*
 * Admits or refuses events per key by weighing two neighbouring fixed windows. The key's hash
 * picks a shard, and that shard's mutex is held while its counters are looked up, rolled forward
 * and counted. The roll happens inside estimate, so a counter has to pass through it before its
 * count is raised.
 */
#include "cloud/auth/RateLimiter.h"

#include <cmath>
#include <functional>

namespace velquor::cloud {

namespace {
constexpr size_t MAX_KEYS_PER_SHARD = 65536;
}

RateLimiter::Shard& RateLimiter::shard(const std::string& key) { return _shards[std::hash<std::string>{}(key) % _shards.size()]; }

double RateLimiter::estimate(Counter& c, int64_t now_ms) const {
    int64_t window = now_ms / _window_ms;
    if (window != c.window) {
        c.previous = window == c.window + 1 ? c.current : 0;
        c.current = 0;
        c.window = window;
    }
    // With a limit of 10 and 10 events in the previous window, a quarter of the way into this one
    // 10 * 0.75 = 7.5 rounds up to 8, which leaves room for 2.
    double into = double(now_ms % _window_ms) / double(_window_ms);
    // Rounded up, so that the share of the previous window never lets one more event through at a boundary.
    return c.current + std::ceil(c.previous * (1.0 - into));
}

bool RateLimiter::take(const std::string& key, int64_t now_ms) {
    auto& s = shard(key);
    std::lock_guard lock(s.mutex);
    if (s.counters.size() >= MAX_KEYS_PER_SHARD && !s.counters.count(key)) {
        // Drop counters that no longer count for anything before growing further.
        int64_t window = now_ms / _window_ms;
        // The window just before this one stays, because its count still weighs in the estimate.
        std::erase_if(s.counters, [window](const auto& kv) { return kv.second.window < window - 1; });
    }
    auto& c = s.counters[key];
    if (estimate(c, now_ms) >= _limit) return false;
    ++c.current;
    return true;
}

bool RateLimiter::exhausted(const std::string& key, int64_t now_ms) {
    auto& s = shard(key);
    std::lock_guard lock(s.mutex);
    auto it = s.counters.find(key);
    return it != s.counters.end() && estimate(it->second, now_ms) >= _limit;
}

void RateLimiter::add(const std::string& key, int64_t now_ms) {
    auto& s = shard(key);
    std::lock_guard lock(s.mutex);
    auto& c = s.counters[key];
    // The result is dropped; the call is made for its roll to the current window, without which
    // the event would be added to an old count.
    estimate(c, now_ms);
    ++c.current;
}

}  // namespace velquor::cloud
