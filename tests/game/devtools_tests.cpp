// The developer keys, swipe detection and the number self-test, on a real game through the driver.
#include <cmath>
#include <optional>

#include "GameFixture.h"
#include "engine/Timer.h"
#include "game/run/TextRules.h"
#include "platform/VirtualClock.h"
#include "game/market/BaseCity.h"
#include "game/run/Global.h"
#include "game/shell/DebugTools.h"
#include "game/shell/NumberCounter.h"
#include "game/shell/SwipeDetector.h"
#include "platform/Console.h"

namespace {

using testing_support::GameFixture;

// Sends key presses through the driver to the DebugTools node and checks what they do to the run,
// the city screen and the back action. SetUp starts a run, finds or adds the node, enables it and
// puts a counting handler in front for the back action, so a test can see Escape's effect in
// back_calls.
class DevTools : public GameFixture {
protected:
    game::DebugTools* tools = nullptr;
    int back_calls = 0;

    void SetUp() override {
        start(7);
        tools = game().tree().root()->find_as<game::DebugTools>("DebugTools");
        // A node is added only when the tree has none, since two of them could both act on one key
        // press.
        if (!tools) event([&] { tools = &game().tree().root()->add<game::DebugTools>(); });
        tools->set_enabled(true);
        // A handler of our own holds the back action, so Escape's effect is seen directly.
        event([&] { front().connect_back_button(*tools, "probe", [this] { ++back_calls; }); });
    }
    // Leaves out the pressed field, which counts as a press; a release has to be sent with pressed
    // set to false.
    void key(const std::string& k) { ok({{"cmd", "key"}, {"key", k}}); }
};

TEST_F(DevTools, KeysAdvanceTheRunAddCashAndStandInForBack) {
    const int64_t cash = global().cash();
    key("N");
    EXPECT_EQ(global().current_day(), 2);
    key("1");
    key("2");
    key("3");
    // Only the sum of the three keys is checked, not what each one adds.
    EXPECT_EQ(global().cash(), cash + 111000);
    // The money group is refreshed, so the city's label follows.
    EXPECT_EQ(text("MoneyRow/CashAmount"), game::comma_sep(global().cash()));
    key("Escape");
    EXPECT_EQ(back_calls, 1);
    key("Q");
    // Neither the unassigned Q nor the release of N may advance the day, which stays at 2.
    ok({{"cmd", "key"}, {"key", "N"}, {"pressed", false}});
    EXPECT_EQ(global().current_day(), 2);
}

TEST_F(DevTools, LJumpsToTheLastDayWithOneDaysInterestAndShowsFinish) {
    const int64_t debt = global().debt();
    key("L");
    EXPECT_EQ(global().current_day(), global().total_days());
    // Interest is applied once, however many days are skipped. INTEREST is the whole factor, not
    // just the added part, and the cast cuts off the fraction.
    EXPECT_EQ(global().debt(), static_cast<int64_t>(game::Global::INTEREST * static_cast<double>(debt)));
    EXPECT_TRUE(tree("ButtonBar/ButtonFinish")["visible"].get<bool>());
    EXPECT_FALSE(tree("ButtonBar/ButtonTravel")["visible"].get<bool>());
}

TEST_F(DevTools, WithUseDebugClearedNoKeyDoesAnything) {
    tools->set_enabled(false);
    const auto before = state();
    for (const char* k : {"N", "L", "1", "2", "3", "Escape"}) key(k);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(back_calls, 0);
}

class Swipes : public GameFixture {
protected:
    game::SwipeDetector* detector = nullptr;
    std::vector<game::Vector2> swipes, canceled;

    void SetUp() override {
        start(7);
        event([&] { detector = &game().tree().root()->add<game::SwipeDetector>(); });
        detector->swiped.connect(*detector, [this](game::Vector2 v) { swipes.push_back(v); });
        detector->swiped_canceled.connect(*detector, [this](game::Vector2 v) { canceled.push_back(v); });
    }
    void touch(double x, double y, bool pressed) { ok({{"cmd", "touch"}, {"x", x}, {"y", y}, {"pressed", pressed}}); }
    // Presses at (100, 200), releases at the given offset and returns the direction raised, or
    // nothing when the drag was ignored. No time is waited in between, so the swipe timer does not
    // end the drag. Only swipes is cleared, so canceled gathers over all the drags of a test.
    std::optional<game::Vector2> drag(double dx, double dy) {
        swipes.clear();
        touch(100, 200, true);
        touch(100 + dx, 200 + dy, false);
        if (swipes.empty()) return std::nullopt;
        EXPECT_EQ(swipes.size(), 1u);
        return swipes.back();
    }
};

TEST_F(Swipes, DirectionsPointAgainstTheFingerAndDiagonalsAreIgnored) {
    const double deg = 3.14159265358979 / 180.0;
    struct Case {
        double dx, dy;
        std::optional<game::Vector2> want;
    } cases[] = {
        {50, 0, game::Vector2{-1, 0}},
        {-50, 0, game::Vector2{1, 0}},
        {0, 50, game::Vector2{0, -1}},
        {0, -50, game::Vector2{0, 1}},
        {50, 50, std::nullopt},  // the sum of components is √2
        {-30, 30, std::nullopt},
        {50 * std::cos(20 * deg), 50 * std::sin(20 * deg), game::Vector2{-1, 0}},  // inside the 21.8° cone
        {50 * std::cos(23 * deg), 50 * std::sin(23 * deg), std::nullopt},
        {0, 0, game::Vector2{0, 0}},  // no length: a vertical swipe with no step
    };
    // The limit applies to the sum of the direction's components at length 1. At 20° that is 0.940
    // + 0.342 = 1.282, which passes; at 23° it is 0.921 + 0.391 = 1.311, which does not.
    for (const auto& c : cases) {
        auto got = drag(c.dx, c.dy);
        // Must be an ASSERT: the lines below read *c.want, which is valid only when both sides
        // hold a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.dx << "," << c.dy;
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.dx << "," << c.dy;
            // -0.0 compares equal to 0.0, so the check above would miss it; signbit does not.
            for (double v : {got->x, got->y}) EXPECT_FALSE(v == 0 && std::signbit(v)) << "a zero step written as -0";
        }
    }
    EXPECT_TRUE(canceled.empty());
}

TEST_F(Swipes, ASlowDragIsCanceledAtTheTimerAndItsReleaseRaisesNothing) {
    touch(10, 20, true);
    ok({{"cmd", "wait"}, {"seconds", game::SwipeDetector::SWIPE_TIME + 0.1}});
    ASSERT_EQ(canceled.size(), 1u);
    // The canceled signal carries the point where the touch began, not a direction as swiped does.
    EXPECT_EQ(canceled[0], (game::Vector2{10, 20}));
    touch(200, 20, false);
    EXPECT_TRUE(swipes.empty());
    EXPECT_TRUE(detector->get_as<engine::Timer>("SwipeTimer")->is_stopped());
}

TEST_F(Swipes, TheSlopeLimitStaysBetweenOneAndOneAndAHalf) {
    // The components of this drag sum to 0.781 + 0.625 = 1.406, above the default limit but below
    // 1.5.
    EXPECT_FALSE(drag(50, 40));  // 38.7° is too diagonal for the default
    detector->set_max_diagonal_slope(0.2);
    // Values outside the range are pulled to its nearest end: 0.2 becomes 1.0 and 9 becomes 1.5.
    EXPECT_EQ(detector->max_diagonal_slope(), 1.0);
    detector->set_max_diagonal_slope(9);
    EXPECT_EQ(detector->max_diagonal_slope(), 1.5);
    EXPECT_TRUE(drag(50, 40));  // 38.7° passes the loosest limit
    detector->set_max_diagonal_slope(NAN);
    // NaN is ignored and the last limit stays. Every ordering comparison with NaN is false, so a
    // plain clamp would let it through.
    EXPECT_EQ(detector->max_diagonal_slope(), 1.5);
}

TEST(NumberCounter, PrintsTheSceneLineAndTheTotalWhenBuilt) {
    EXPECT_EQ(game::NumberCounter::count_digits(10), 10);
    // The count covers the numbers from 0 up to but not including the argument. For 101 that is 10
    // digits for 0 to 9, 180 for 10 to 99 and 3 for 100.
    EXPECT_EQ(game::NumberCounter::count_digits(101), 10 + 180 + 3);
    platform::VirtualClock clock;
    engine::SceneTree tree(clock);
    platform::Console console;
    tree.run_event([&] { tree.set_root(std::make_unique<game::NumberCounter>(console)); });
    // The total is the count for 1,000,000: 10 + 180 + 2,700 + 36,000 + 450,000 + 5,400,000 =
    // 5,888,890.
    EXPECT_EQ(console.take_lines(), (std::vector<std::string>{"Scene loaded!", "5,888,890"}));
}

}  // namespace
