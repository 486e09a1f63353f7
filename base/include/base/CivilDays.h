#pragma once

#include <cstdint>
#include <charconv>
#include <string>

namespace base {

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar and back (Howard Hinnant's
// algorithms), for any day an int64_t of seconds can name.
struct CivilDate {
    int64_t year;
    unsigned month;  // 1–12
    unsigned day;    // 1–31
};

constexpr CivilDate civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The day a moment falls on, counting down for moments before 1970.
constexpr int64_t day_of(int64_t unix_seconds) {
    return unix_seconds / 86400 - (unix_seconds % 86400 < 0 ? 1 : 0);
}

// "2026-01-02": the year as printf's "%04d" writes it (signed, at least four characters).
inline std::string day_text(int64_t days) {
    const CivilDate c = civil_from_days(days);
    const int year = static_cast<int>(c.year);
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, year < 0 ? -static_cast<int64_t>(year) : year).ptr;
    const size_t n = static_cast<size_t>(end - digits);
    std::string out = year < 0 ? "-" : "";
    const size_t width = year < 0 ? 3 : 4;
    if (n < width) out.append(width - n, '0');
    out.append(digits, n);
    out += '-';
    out += static_cast<char>('0' + c.month / 10);
    out += static_cast<char>('0' + c.month % 10);
    out += '-';
    out += static_cast<char>('0' + c.day / 10);
    out += static_cast<char>('0' + c.day % 10);
    return out;
}

}  // namespace base
