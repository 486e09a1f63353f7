#include <platform/Json.h>

#include <gtest/gtest.h>

TEST(ParseJson, BadTextIsEmptyNotAThrow) {
    const char* bad[] = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} trailing", "\xff\xfe"};
    for (const char* text : bad) EXPECT_FALSE(platform::parse_json(text).has_value()) << text;

    auto good = platform::parse_json(R"({"cmd":"press","path":"BaseCity/PayLoan","n":3})");
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["path"], "BaseCity/PayLoan");
    EXPECT_EQ((*good)["n"].get<int64_t>(), 3);
}
