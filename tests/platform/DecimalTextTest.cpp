#include <platform/DecimalText.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The C library's strtod (glibc's rounds correctly) is the reference: the same value to the bit, the
// same end of the number.
void expect_as_strtod(const std::string& text) {
    char* want_end = nullptr;
    char* got_end = nullptr;
    const double want = std::strtod(text.c_str(), &want_end);
    const double got = platform::decimal_to_double(text.c_str(), &got_end);
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << text;
    else EXPECT_EQ(bits_of(got), bits_of(want)) << text << " gave " << got << " for " << want;
    EXPECT_EQ(got_end - text.c_str(), want_end - text.c_str()) << text;
}

std::string printed(const char* format, int precision, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, precision, v);
    return buf;
}

// The other way, also against the C library: each value through "%.*f" and "%.*g" at the precisions
// the game uses and a few more.
void expect_as_printf(double v) {
    for (int p : {0, 1, 2, 3, 6, 14, 17}) {
        ASSERT_EQ(platform::fixed_text(v, p), printed("%.*f", p, v)) << "%." << p << "f of " << bits_of(v);
        ASSERT_EQ(platform::general_text(v, p), printed("%.*g", p, v)) << "%." << p << "g of " << bits_of(v);
    }
}

TEST(DecimalText, WritesRealsAsPrintfDoes) {
    const double lim = std::numeric_limits<double>::max();
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.25, 0.35, 0.05, 0.15, 9.95, 9.96, 99.95, 999.5, 0.075 * 7,
        0.1 + 0.2, 0.225, 8.0, 30.0, 1234.5, 999999.5, 1e-5, 1.5e-5, 0.0001, 0.00009999, 123456789012345678.0,
        1e15, 1e16, 1e17, 1e21, 9.999999999999999e14, 4503599627370496.5, 9007199254740993.0, 1e300, lim, -lim,
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 1e-310,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : cases) expect_as_printf(v);

    std::mt19937_64 gen(7);
    for (int i = 0; i < 3000; ++i) {
        // Any bit pattern, and the money-sized values with few decimals that the game mostly shows.
        uint64_t b = gen();
        double d;
        std::memcpy(&d, &b, sizeof d);
        expect_as_printf(d);
        expect_as_printf(static_cast<double>(static_cast<int64_t>(gen() % 2000000001) - 1000000000) / 1000.0);
        expect_as_printf(std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 120) - 80));
    }
}

TEST(DecimalText, ReadsAsTheCLibraryDoesToTheBit) {
    const char* cases[] = {
        "0", "-0", "1", "  +2.5", "0.1", "1e23", "8.988465674311579e307", "9007199254740993", "9007199254740992.5",
        // Limits: the largest double, the first past it, the smallest normal and subnormal, halfway below it.
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-330",
        // Exactly halfway between two doubles, and a hair either side of it.
        "0.1000000000000000055511151231257827021181583404541015625",
        "9007199254740993.0000000000000000000000000000000000000000000000000000000001",
        "9007199254740992.9999999999999999999999999999999999999999999999999999999999",
        // Forms strtod stops early in, or does not take at all.
        "1e", "1e+", "5.", ".5", ".", "-", "e5", "12abc", "inf", "-Infinity", "nan", "nan(123)", "00012.500e-2",
        "1e100000", "1e-100000", "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000001"};
    for (const char* c : cases) expect_as_strtod(c);

    // Far more digits than a double holds, where only the very last digit decides the rounding.
    std::string many = "1." + std::string(800, '0') + "1";
    expect_as_strtod("9007199254740993" + std::string(900, '0') + "1e-900");
    expect_as_strtod(many);

    // Hexadecimal reals are not read (nothing of the game writes them): only their leading 0 is.
    char* end = nullptr;
    const char* hex = "0x1p3";
    EXPECT_EQ(platform::decimal_to_double(hex, &end), 0.0);
    EXPECT_EQ(end, hex + 1);
}

TEST(DecimalText, EveryDoubleComesBackFromItsPrintedForms) {
    std::mt19937_64 gen(7);
    char buf[64];
    for (int i = 0; i < 4000; ++i) {
        uint64_t b = gen();
        if (i % 4 == 1) b &= 0x000FFFFFFFFFFFFFull;            // subnormal
        if (i % 4 == 2) b = (b & 0x800FFFFFFFFFFFFFull) | (uint64_t{1023 - 32 + b % 64} << 52);  // everyday sizes
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) continue;
        for (const char* format : {"%.17g", "%.16g", "%.15g", "%.6e", "%.25e"}) {
            std::snprintf(buf, sizeof buf, format, d);
            expect_as_strtod(buf);
        }
    }
}

TEST(DecimalText, OutOfRangeIsSaidAsStrtodSaysIt) {
    errno = 0;
    EXPECT_EQ(platform::decimal_to_double("1e400", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(platform::decimal_to_double("-1e-400", nullptr), 0.0);
    EXPECT_EQ(errno, ERANGE);
}

}  // namespace
