#include "cloud/Clock.h"

#include <cstdio>
#include <ctime>

namespace velquor::cloud {

namespace {
std::string rfc3339(int64_t seconds, int64_t fraction, int digits) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%0*lldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, digits, static_cast<long long>(fraction));
    return buf;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

std::string rfc3339_us(int64_t us) {
    int64_t s = floor_div(us, 1000000);
    return rfc3339(s, us - s * 1000000, 6);
}

std::string rfc3339_ms(int64_t ms) {
    int64_t s = floor_div(ms, 1000);
    return rfc3339(s, ms - s * 1000, 3);
}

}  // namespace velquor::cloud
