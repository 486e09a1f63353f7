#pragma once
// Wall-clock helpers. Times are stored as integers (milliseconds or microseconds since the Unix epoch)
// so that they sort and compare the same way in every storage engine.
#include <chrono>
#include <cstdint>
#include <string>

namespace velquor::cloud {

inline int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
inline int64_t now_ms() { return now_us() / 1000; }
inline int64_t now_s() { return now_us() / 1000000; }

// RFC 3339 in UTC with microseconds, the form Firestore uses for createTime, updateTime and readTime.
std::string rfc3339_us(int64_t us);
// RFC 3339 in UTC with milliseconds, the form Identity Toolkit uses for lastRefreshAt.
std::string rfc3339_ms(int64_t ms);

}  // namespace velquor::cloud
