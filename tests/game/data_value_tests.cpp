// The data files' reader against nlohmann's (the library the rest of the game reads JSON with): the same
// values for every data file and for the corners of the format, and the same texts refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/Embedded.h"
#include "game/content/DataValue.h"
#include "platform/Json.h"

namespace game {
namespace {

using platform::Json;

// Empty when the two agree, else the first place where they do not.
std::string differ(const DataValue& ours, const Json& theirs, const std::string& at = "$") {
    // The walk goes through both trees together and returns at the first difference, with its
    // path, such as "$.a[1]: number". The library's value decides which kind is expected, and ours
    // has to match it.
    auto kind = [&](bool same) { return same ? std::string() : at + ": kind"; };
    if (theirs.is_null()) return kind(ours.kind() == DataValue::Kind::null);
    // The && binds tighter than the ?:, so both the kind and the value must match for the empty
    // result.
    if (theirs.is_boolean()) return ours.is_boolean() && ours.flag() == theirs.get<bool>() ? "" : at + ": flag";
    // In nlohmann's library this is also true for unsigned numbers. For 18446744073709551615,
    // get<int64_t>() wraps to -1, so integer() must give the same wrapped value, while the
    // comparison as a double still tells it from a real -1.
    if (theirs.is_number_integer()) {
        if (!ours.is_number_integer()) return at + ": not whole";
        if (ours.integer() != theirs.get<int64_t>() || ours.real() != theirs.get<double>()) return at + ": number";
        return "";
    }
    if (theirs.is_number_float()) {
        if (ours.kind() != DataValue::Kind::real) return at + ": not real";
        return ours.real() == theirs.get<double>() ? "" : at + ": real";
    }
    if (theirs.is_string()) return ours.is_string() && ours.text() == theirs.get<std::string>() ? "" : at + ": text";
    if (theirs.is_array()) {
        // The sizes are compared first, so the loop below indexes both lists within range.
        if (!ours.is_array() || ours.size() != theirs.size()) return at + ": list";
        for (size_t i = 0; i < ours.size(); ++i)
            if (auto d = differ(ours[i], theirs[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
        return "";
    }
    if (!ours.is_object()) return at + ": not an object";
    // Names given twice: the last value counts, as in the library's map.
    for (const auto& [key, value] : theirs.items()) {
        // For {"a":1,"a":2} the library keeps 2, so find must return the later entry.
        const DataValue* mine = ours.find(key);
        if (!mine) return at + "." + key + ": missing";
        if (auto d = differ(*mine, value, at + "." + key); !d.empty()) return d;
    }
    // The loop above finds names that ours lacks; this one finds names that only ours has.
    // Comparing sizes would not do the same job, because a name given twice is a single entry in
    // the library's map.
    for (size_t i = 0; i < ours.size(); ++i)
        if (!theirs.contains(std::string(ours[i].key()))) return at + "." + std::string(ours[i].key()) + ": extra";
    return "";
}

std::string compare(std::string_view text) {
    auto ours = DataDocument::parse(text);
    auto theirs = platform::parse_json(text);
    // Agreement includes refusal: when neither reader accepts the text, the result is empty as
    // well.
    if (ours.has_value() != theirs.has_value()) return ours ? "read, the library refuses it" : "refused, the library reads it";
    return ours ? differ(ours->root(), *theirs) : "";
}

TEST(DataValue, EveryDataFileReadsAsTheLibraryReadsIt) {
    for (const char* name : {"items.json", "cities.json", "inbox.json", "shell.json", "pages.json"}) {
        auto text = data::embedded_file(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(compare(*text), "") << name;
        // compare also returns an empty string when both readers refuse, so this makes sure the
        // file was really read.
        ASSERT_TRUE(DataDocument::parse(*text)) << name;
    }
}

TEST(DataValue, TheFormatsCornersReadAndAreRefusedAsTheLibraryDoes) {
    // The list does not say which texts are valid; the library decides, and only agreement with it
    // is checked. The numbers lie around the edges of signed and unsigned 64-bit integers and of
    // the double range. The texts cover lone and paired surrogates, raw control characters and
    // malformed UTF-8.
    const std::string cases[] = {
        // values
        "{}", "[]", " [ 1 , -2 , 3.5 , true , false , null ] ", R"({"a":{"b":[[],{}]}})", "0", "-0", "7", "\"just text\"",
        "9223372036854775807", "9223372036854775808", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "1e2", "1E+2", "1e-2", "0.1", "-0.0", "2.2250738585072011e-308", "4.9e-324", "1.7976931348623157e308",
        "123456789012345678901234567890", "1e400", "-1e400", "1e-400",
        // texts
        R"(["\"\\\/\b\f\n\r\t"])", R"(["\u0041\u00e9\u20ac\ud83d\ude00"])", R"(["\u0000"])", "[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"]",
        R"(["a\u00"])", R"(["\ud83d"])", R"(["\ude00"])", R"(["\ud83d\u0041"])", R"(["\x"])", R"(["\U0041"])",
        "[\"\x01\"]", "[\"tab\there\"]", "[\"\xc3\"]", "[\"\xc0\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]", "[\"\xff\"]",
        "[\"\xe2\x82\"]", "\"unclosed", "\"\\",
        // objects
        R"({"a":1,"a":2})", R"({"a":1,"b":{"a":3},"a":{"c":4}})", R"({"":0})", R"({"k\u00e9y":1})",
        // refused shapes
        "", " ", "[", "]", "{", "[1,]", "[,1]", "[1 2]", R"({"a"})", R"({"a":})", R"({a:1})", R"({"a":1,})", "{'a':1}",
        "01", "+1", "1.", ".5", "1e", "1e+", "-", "--1", "0x10", "NaN", "Infinity", "tru", "nul", "[1]x", "[1] [2]", "/*c*/[]",
        "\xef\xbb\xbf[1]", "[1]\xef\xbb\xbf", "\xef\xbb[1]",
    };
    for (const std::string& c : cases) EXPECT_EQ(compare(c), "") << c;
}

TEST(DataValue, WholeNumbersStayWholeWithin64Bits) {
    // Whole numbers reach from -2^63 to 2^64 - 1; one step beyond either end the value becomes a
    // real.
    const struct {
        const char* text;
        bool whole;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"123", true, 123},
        {"-45", true, -45},
        {"9223372036854775807", true, 9223372036854775807.0},
        {"9223372036854775808", true, 9223372036854775808.0},
        {"18446744073709551615", true, 18446744073709551615.0},
        {"18446744073709551616", false, 18446744073709551616.0},
        {"-9223372036854775808", true, -9223372036854775808.0},
        {"-9223372036854775809", false, -9223372036854775809.0},
        {"100000000000000000000", false, 1e20},
    };
    for (const auto& c : cases) {
        auto doc = DataDocument::parse(c.text);
        ASSERT_TRUE(doc) << c.text;
        // This check separates the neighbours at the upper edge: 18446744073709551615 and
        // 18446744073709551616 round to the same double, so the value check below cannot tell them
        // apart.
        EXPECT_EQ(doc->root().is_number_integer(), c.whole) << c.text;
        EXPECT_EQ(doc->root().real(), c.value) << c.text;
    }
    // As a double, INT64_MAX rounds up to 2^63, so the exact value has to be read through
    // integer().
    EXPECT_EQ(DataDocument::parse("9223372036854775807")->root().integer(), INT64_MAX);
    EXPECT_EQ(DataDocument::parse("-9223372036854775808")->root().integer(), INT64_MIN);
    EXPECT_EQ(DataDocument::parse("-45")->root().integer(), -45);
}

TEST(DataValue, RealsReadAsStrtodRoundsThem) {
    // The library's reader shares the number scanner, so the C library is the reference here.
    std::vector<std::string> reals = {"0.075", "-1.5e-7", "2.5E+3", "1e22", "1e23", "123456789012345e-22", "1234567890123456e-22",
                                      "999999999999999e22", "0.00000000000000000000001", "1.50000000000000000000", "9007199254740993.0",
                                      "0.000000000000000000000000000001e30", "-0.0", "4.9e-324", "1.7976931348623157e308"};
    // 1 to 18 digits with the point anywhere, exponents on both sides of the exact powers of ten.
    std::mt19937 gen(11);
    // The generator has a fixed seed and std::mt19937 is fully specified by the standard, so each
    // run tests the same numbers.
    for (int i = 0; i < 3000; ++i) {
        std::string digits = std::to_string(gen() % 9 + 1);
        // Adds 0 to 17 digits to a first digit that is never zero, because JSON refuses a leading
        // zero such as 01.5.
        for (int n = static_cast<int>(gen() % 18); n > 0; --n) digits += static_cast<char>('0' + gen() % 10);
        const size_t point = gen() % (digits.size() + 1);
        // JSON needs a digit on both sides of the point, so an empty side is filled with 0. For
        // the digits 123, point 0 gives 0.123, point 1 gives 1.23 and point 3 gives 123.0.
        std::string real = (gen() % 2 ? "-" : "") + (point ? digits.substr(0, point) : "0") + "." + (point < digits.size() ? digits.substr(point) : "0");
        // The exponent runs from -30 to 30. The cast must come before the subtraction, since the
        // generator's unsigned result would wrap around below zero.
        if (gen() % 2) real += "e" + std::to_string(static_cast<int>(gen() % 61) - 30);
        reals.push_back(real);
    }
    for (const std::string& real : reals) {
        auto doc = DataDocument::parse(real);
        ASSERT_TRUE(doc) << real;
        // Each text has a point or an exponent, so it must stay a real even when its value is
        // whole, as 9007199254740993.0 is.
        EXPECT_EQ(doc->root().kind(), DataValue::Kind::real) << real;
        // The match must be exact, with no tolerance, so an error in the last bit fails. The sign
        // of zero is not covered, because -0.0 == 0.0.
        EXPECT_EQ(doc->root().real(), std::strtod(real.c_str(), nullptr)) << real;
    }
}

TEST(DataValue, DeepNestingIsRefusedWithoutRecursingFurther) {
    const size_t limit = DataDocument::MAX_DEPTH;
    // The limit itself is still allowed; one level more is refused.
    EXPECT_TRUE(DataDocument::parse(std::string(limit, '[') + std::string(limit, ']')));
    EXPECT_FALSE(DataDocument::parse(std::string(limit + 1, '[') + std::string(limit + 1, ']')));
    // About a million open brackets: a reader that recursed for each one could run out of stack
    // before it noticed the missing ends.
    EXPECT_FALSE(DataDocument::parse(std::string(1 << 20, '[')));
}

TEST(DataValue, ReadTextsStayWhereTheyWereWhenTheDocumentMoves) {
    // Many escaped texts (decoded into the document's own store) and plain ones (read in place).
    std::string text = "[";
    std::mt19937 gen(5);
    // Even entries are plain and odd ones begin with an escaped line break, so the list has the
    // form ["12","\n34", ...] and uses both ways of holding a text.
    for (int i = 0; i < 500; ++i) text += (i ? "," : "") + std::string(i % 2 ? "\"\\n" : "\"") + std::to_string(gen()) + "\"";
    text += "]";
    auto doc = DataDocument::parse(text);
    ASSERT_TRUE(doc);
    // The plain texts still point into the string text, which must therefore stay alive and
    // unchanged while moved is read. The decoded ones point into the store that the move hands
    // over.
    DataDocument moved = std::move(*doc);
    // This parses the same text into another document and frees it again before moved is checked,
    // so the moved texts must hold up through that too.
    EXPECT_EQ(compare(text), "");
    auto theirs = platform::parse_json(text);
    EXPECT_EQ(differ(moved.root(), *theirs), "");
}

}  // namespace
}  // namespace game
