#include <platform/Json.h>

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(JsonObjectText, WritesTheObjectAsTheLibraryDoesWhateverOrderItsMembersComeIn) {
    using platform::Json;
    // Keys that sort by their bytes (capitals, '_', prefixes, UTF-8, the empty key), one given twice.
    const std::vector<std::pair<std::string, Json>> members = {
        {"b", 1},
        {"a_b", "text \"quoted\" \x01 \xe2\x80\x99"},
        {"aB", -7},
        {"a", true},
        {"A", std::numeric_limits<uint64_t>::max()},
        {"_", nullptr},
        {"\xc3\xa9", 0.225},
        {"", Json::array({1, "x", Json{{"z", 1}, {"y", 2}}})},
        {"bad", "cut \xe2\x80"},
        {"b", false},  // the last value of a key given twice wins, as assigning a member does
    };
    auto put = [](platform::JsonObjectText& o, const std::string& key, const Json& v) {
        // Through the typed overloads where there is one.
        if (v.is_boolean()) o.put(key, v.get<bool>());
        else if (v.is_number_unsigned()) o.put(key, v.get<uint64_t>());
        else if (v.is_number_integer()) o.put(key, v.get<int64_t>());
        else if (v.is_number_float()) o.put(key, v.get<double>());
        else if (v.is_string()) o.put(key, v.get<std::string>());
        else if (v.is_null()) o.put_null(key);
        else o.put(key, v);
    };
    platform::JsonObjectText object;
    for (int order = 0; order < 3; ++order) {
        std::vector<std::pair<std::string, Json>> given = members;
        if (order == 1) std::rotate(given.begin(), given.begin() + 4, given.end() - 1);  // the repeated key stays last
        if (order == 2) std::reverse(given.begin(), given.end() - 1);
        Json expected = Json::object();
        for (const auto& [key, value] : given) {
            expected[key] = value;
            put(object, key, value);
        }
        std::string out = "prefix:";
        object.append_to(out);  // the writer is reused: each round starts empty
        EXPECT_EQ(out, "prefix:" + expected.dump(-1, ' ', false, Json::error_handler_t::replace)) << order;
    }
    std::string empty;
    object.append_to(empty);
    EXPECT_EQ(empty, "{}");
}
