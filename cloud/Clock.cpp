/*
 * Turns a count of microseconds or milliseconds into UTC timestamp text, splitting it into whole
 * seconds and a fraction that one shared formatter prints with six or three digits.
 */
#include "cloud/Clock.h"

#include <cstdio>

#include "base/CivilDays.h"

namespace velquor::cloud {

namespace {
// Rounds down where C++ division rounds toward zero, so the remainder taken from it stays
// non-negative for counts below zero: -1 over 1000 gives -1, leaving 999.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Written by hand: gmtime_r takes glibc's time zone lock, which the request threads would share, and
// snprintf costs more than the rest of a small answer.
std::string rfc3339(int64_t seconds, int64_t fraction, int digits) {
    int64_t days = floor_div(seconds, 86400), rest = seconds - days * 86400;
    const auto [year, month, day] = base::civil_from_days(days);
    char buf[64];
    // put(year, 4) would drop a fifth digit and garble a minus sign, so such years go through
    // snprintf, which widens the field.
    if (year < 0 || year > 9999) {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%0*lldZ", static_cast<long long>(year), month, day,
                      int(rest / 3600), int(rest / 60 % 60), int(rest % 60), digits, static_cast<long long>(fraction));
        return buf;
    }
    char* p = buf;
    auto put = [&p](int64_t v, int width) {
        // Filled from the right, padding with zeros: 45 at width 3 becomes 045. v must not be
        // negative.
        for (int i = width - 1; i >= 0; --i, v /= 10) p[i] = char('0' + v % 10);
        p += width;
    };
    put(year, 4);
    *p++ = '-';
    put(month, 2);
    *p++ = '-';
    put(day, 2);
    *p++ = 'T';
    put(rest / 3600, 2);
    *p++ = ':';
    put(rest / 60 % 60, 2);
    *p++ = ':';
    put(rest % 60, 2);
    *p++ = '.';
    put(fraction, digits);
    *p++ = 'Z';
    return std::string(buf, p);
}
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
