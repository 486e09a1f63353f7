#include <gtest/gtest.h>

#include "game/run/TextRules.h"

using namespace game;

TEST(CommaSep, GroupsDigitsInThreesFromTheRight) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {123, "123"},
        {1000, "1,000"},
        {25000, "25,000"},
        {250000, "250,000"},
        {1000000, "1,000,000"},
        {-50, "-50"},
        {-500, "-500"},
        {-250000, "-250,000"},
        {-1000000, "-1,000,000"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(comma_sep(n), text) << n;
}

TEST(PasswordTests, LettersAndDigits) {
    EXPECT_TRUE(contains_letters("123A45"));
    EXPECT_FALSE(contains_letters("123-45!"));
    EXPECT_FALSE(contains_letters("\xC3\xA9\xC3\xA8"));  // é è are not A to Z
    EXPECT_TRUE(contains_numbers("abc7"));
    EXPECT_FALSE(contains_numbers("abcdef"));
}

TEST(PlayerName, FollowsTheNameRule) {
    const std::pair<const char*, bool> cases[] = {
        {"abc_1", true}, {"Bob", true},  {"a b", true},   {"a-b", true},           {"a-a", false}, {"B!ob", true},      {"b!ob", false},
        {"ab-", false},  {"a.b", false}, {"a%b", false},  {" ab", false},          {"", false},    {"xXShitXx", false}, {"SH1Tlord", false},
        {"a:b", false},  {"a@b", false}, {"a\\b", false}, {"caf\xC3\xA9_9", true},  // accented letters inside are fine when the end passes
        {"a<b", false},  {"ab ", false},
    };
    for (auto [name, valid] : cases) EXPECT_EQ(is_valid_player_name(name), valid) << "\"" << name << "\"";
}
