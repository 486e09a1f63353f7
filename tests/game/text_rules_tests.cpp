/*
 * Pins the game's text rules with tables of inputs and expected results: grouping digits, finding
 * letters and digits, judging player names and cleaning run names. The tables are walked with
 * EXPECT checks, so one bad row does not hide the rows after it. A player name is judged whole and
 * refused, while a run name is repaired by dropping or cutting characters.
 */
#include <gtest/gtest.h>

#include "game/run/TextRules.h"

using namespace game;

TEST(CommaSep, GroupsDigitsInThreesFromTheRight) {
    // The sign takes no part in the grouping: -500 gets no comma, -250000 gets one. INT64_MIN has
    // no positive int64_t counterpart, so code that simply negates its argument overflows on the
    // last row.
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
    // The same mark passes or fails by the letters around it, and case counts: a-b passes and a-a
    // does not, B!ob passes and b!ob does not.
    const std::pair<const char*, bool> cases[] = {
        {"abc_1", true}, {"Bob", true},  {"a b", true},   {"a-b", true},           {"a-a", false}, {"B!ob", true},      {"b!ob", false},
        {"ab-", false},  {"a.b", false}, {"a%b", false},  {" ab", false},          {"", false},    {"xXShitXx", false}, {"SH1Tlord", false},
        {"a:b", false},  {"a@b", false}, {"a\\b", false}, {"caf\xC3\xA9_9", true},  // accented letters inside are fine when the end passes
        {"a<b", false},  {"ab ", false},
    };
    for (auto [name, valid] : cases) EXPECT_EQ(is_valid_player_name(name), valid) << "\"" << name << "\"";
}

TEST(PlayerName, RefusesHiddenControlsAndTextThatIsNotUtf8) {
    // std::string with an explicit length keeps the embedded zero byte, where a const char* would
    // end at "a". Literals are split before b and c because a hex escape swallows every hex digit
    // that follows it.
    const std::pair<std::string, bool> cases[] = {
        {"evil\xE2\x80\xAEgnp", false},  // U+202E turns what follows around for every reader
        {"a\xE2\x80\xAD" "b", false},    // U+202D
        {"a\xE2\x81\xA6" "b", false},    // U+2066, an isolate
        {"a\xE2\x80\x8F" "b", false},    // U+200F, a right-to-left mark
        {"a\xD8\x9C" "b", false},        // U+061C
        {"a\xE2\x80\xA8" "b", false},    // U+2028, a line separator
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"a\x1b[31mb", false},
        {"a\x7f" "b", false},
        {"a\xC2\x85" "b", false},  // U+0085, a C1 control
        {"ab\xff" "c", false},     // a stray byte
        {"a\xC0\xAF" "b", false},  // an overlong "/"
        {"a\xED\xA0\x80" "b", false},  // a surrogate
        {"a\xE2\x80" "b", false},      // a cut sequence
        {"caf\xC3\xA9_9", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC_1", true},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_player_name(name), valid) << "\"" << name << "\"";
}

TEST(PlayerName, LongNamesAreJudgedInOnePass) {
    // Once quadratic: a name this long froze the game for seconds. The verdicts are the rule's own.
    const std::pair<std::string, bool> cases[] = {
        {std::string(300000, 'a'), true},
        {std::string(150000, '-') + std::string(150000, 'a'), true},
        {"B" + std::string(299998, '!') + "b", true},
        {std::string(150000, 'b') + "!" + std::string(149999, 'b'), false},
        {std::string(299999, 'a') + ".", false},
    };
    // Prints eight bytes and the size, since each name here is 300,000 bytes long.
    for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_player_name(name), valid) << name.substr(0, 8) << "… of " << name.size();
}

TEST(RunName, IsCleanedBeforeItIsStored) {
    // The limit counts kept characters, not typed ones or bytes: forty control bytes before "ok"
    // use up none of it, and é with 31 e's is 32 characters in 33 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"Tamale", "Tamale"},
        {"evil\xE2\x80\xAEgnp", "evilgnp"},
        {"a\tb\nc\x1b[0m", "ab" "c[0m"},
        {"ab\xff" "c", "abc"},
        {"a\xE2\x80" "b", "ab"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {std::string(40, '\x01') + "ok", "ok"},
        {"\xC3\xA9" + std::string(35, 'e'), "\xC3\xA9" + std::string(31, 'e')},
        {"", ""},
    };
    for (const auto& [typed, stored] : cases) EXPECT_EQ(clean_run_name(typed), stored) << typed;
    EXPECT_EQ(MAX_NAME_LENGTH, 32u);
}
