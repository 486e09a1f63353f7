/*
 * These tests check that a console hands out printed lines in batches while still keeping a
 * history of them, and that a virtual clock changes only through advance and set.
 */
#include <platform/Console.h>
#include <platform/VirtualClock.h>

#include <string>

#include <gtest/gtest.h>

using platform::Console;

TEST(Console, TakeReturnsOnlyTheLinesSinceTheLastTake) {
    Console console;
    console.print("first");
    console.print("second");
    EXPECT_EQ(console.take_lines(), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(console.take_lines().empty());
    // A newline inside one print becomes a space, so one print is one line and the history ends at
    // 3, not 4.
    console.print("two\nlines");
    EXPECT_EQ(console.take_lines(), std::vector<std::string>{"two lines"});
    EXPECT_EQ(console.all_lines().size(), 3u);
}

TEST(Console, HistoryIsBoundedAndKeepsTheNewest) {
    Console console;
    console.print("taken");
    console.take_lines();
    const size_t total = 3 * Console::HISTORY_LIMIT;
    for (size_t i = 0; i < total; ++i) console.print(std::to_string(i));
    EXPECT_GE(console.all_lines().size(), Console::HISTORY_LIMIT);
    EXPECT_LT(console.all_lines().size(), 2 * Console::HISTORY_LIMIT);
    EXPECT_EQ(console.all_lines().back(), std::to_string(total - 1));
    // With no take during the loop, the untaken lines are trimmed together with the history.
    auto taken = console.take_lines();
    EXPECT_EQ(taken, console.all_lines());  // nothing taken earlier comes back
}

TEST(VirtualClock, MovesOnlyWhenTold) {
    platform::VirtualClock clock;
    EXPECT_EQ(clock.now(), 0.0);
    clock.advance(1.5);
    clock.advance(0);
    EXPECT_EQ(clock.now(), 1.5);
    clock.set(10);
    EXPECT_EQ(clock.now(), 10.0);
}
