/*
 * Checks the conversion between a count of days from 1970-01-01 and a calendar date in both
 * directions, the written form of a day, and the day a count of seconds falls in. Known dates fix
 * the absolute position, and the round trip covers the days around the epoch.
 */
#include <gtest/gtest.h>

#include "base/CivilDays.h"

namespace {

TEST(CivilDays, KnownDaysEitherSideOfTheEpochAndLeapDays) {
    struct Case {
        int64_t days;
        int64_t year;
        unsigned month, day;
        const char* text;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, "1970-01-01"},      {-1, 1969, 12, 31, "1969-12-31"},
        {11016, 2000, 2, 29, "2000-02-29"},  {-25508, 1900, 3, 1, "1900-03-01"},  // 1900 has no 29 February
        {2932896, 9999, 12, 31, "9999-12-31"}, {-719162, 1, 1, 1, "0001-01-01"},
    };
    for (const Case& c : cases) {
        const base::CivilDate d = base::civil_from_days(c.days);
        EXPECT_EQ(d.year, c.year) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.day, c.day) << c.text;
        EXPECT_EQ(base::days_from_civil(c.year, c.month, c.day), c.days) << c.text;
        EXPECT_EQ(base::day_text(c.days), c.text);
    }
}

TEST(CivilDays, YearsOutsideFourDigitsAreWrittenWhole) {
    EXPECT_EQ(base::day_text(base::days_from_civil(10000, 1, 1)), "10000-01-01");
    EXPECT_EQ(base::day_text(base::days_from_civil(0, 12, 31)), "0000-12-31");
    // The minus sign counts towards the width of four, so -1 is written -001.
    EXPECT_EQ(base::day_text(base::days_from_civil(-1, 3, 9)), "-001-03-09");
    EXPECT_EQ(base::day_text(base::days_from_civil(-12345, 10, 20)), "-12345-10-20");
}

TEST(CivilDays, EveryDayOfFourCenturiesComesBackAsItself) {
    // 400 Gregorian years hold 400 * 365 + 97 = 146097 days.
    for (int64_t days = -146097; days <= 146097; ++days) {
        const base::CivilDate d = base::civil_from_days(days);
        ASSERT_EQ(base::days_from_civil(d.year, d.month, d.day), days);
    }
}

TEST(CivilDays, AMomentBeforeMidnightBelongsToTheDayBefore) {
    EXPECT_EQ(base::day_of(0), 0);
    EXPECT_EQ(base::day_of(86399), 0);
    // The division has to round down: truncating -1 / 86400 would give day 0.
    EXPECT_EQ(base::day_of(-1), -1);
    EXPECT_EQ(base::day_of(-86400), -1);
    EXPECT_EQ(base::day_of(-86401), -2);
}

}  // namespace
