#include <platform/Json.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ParseJson, BadTextIsEmptyNotAThrow) {
    const char* bad[] = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} trailing", "\xff\xfe"};
    for (const char* text : bad) EXPECT_FALSE(platform::parse_json(text).has_value()) << text;

    auto good = platform::parse_json(R"({"cmd":"press","path":"BaseCity/PayLoan","n":3})");
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["path"], "BaseCity/PayLoan");
    EXPECT_EQ((*good)["n"].get<int64_t>(), 3);
}

TEST(AppendJson, WritesWhatTheLibraryWritesIncludingEscapesRealsAndTextThatIsNotUtf8) {
    using platform::Json;
    const Json cases[] = {
        Json::object(),
        Json::array(),
        nullptr,
        true,
        Json{{"b", 1}, {"a", {1, -2, 3.5, 0.0, 1e300, -0.1}}, {"c", Json::array({"x", nullptr, false})}},
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<uint64_t>::max(),
        "plain",
        "quote \" backslash \\ slash / tab \t newline \n cr \r bell \a nul-less \x01\x1f del \x7f",
        "Grandma\xe2\x80\x99s Pills \xf0\x9f\x90\x8e \xc3\xa9",
        "cut \xe2\x80",       // a sequence cut short
        "stray \x80 byte",    // a continuation byte alone
        "overlong \xc0\xaf",  // an overlong slash
        "surrogate \xed\xa0\x80",
        "past the end \xf4\x90\x80\x80",
        Json{{"\xff key", "value \xfe"}},
        std::nan(""),
    };
    for (const auto& value : cases) {
        std::string out = "prefix:";
        platform::append_json(out, value);
        EXPECT_EQ(out, "prefix:" + value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}
