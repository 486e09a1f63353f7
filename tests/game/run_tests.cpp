// The run rules: interest, the reward tier, the ledger, and the reset.
#include "GameFixture.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseItem.h"
#include "game/shell/DebugTools.h"

using testing_support::GameFixture;
using namespace game;

// Holds the tests of the run's arithmetic. Most set money, stock or tier directly through the
// arranging helper, then call the rule and compare exact results.
class RunRules : public GameFixture {
protected:
    BaseItem& row(const std::string& id) { return node<BaseItem>("ItemContainer/" + id); }
    void set_price(BaseItem& r, int64_t price) {
        arrange().item_prices[r.item_name] = price;
    }
};

TEST_F(RunRules, InterestCompoundsDailyWithTruncation) {
    start(11);
    std::map<int, int64_t> debt_on;
    for (int day = 2; day <= 30; ++day) {
        event([&] { global().next_day(); });
        debt_on[global().current_day()] = global().debt();
    }
    EXPECT_EQ(debt_on[2], 5375);
    EXPECT_EQ(debt_on[3], 5778);
    EXPECT_EQ(debt_on[30], 40679);
    arrange().debt = 0;
    event([&] { global().next_day(); });
    EXPECT_EQ(global().debt(), 0);
    EXPECT_EQ(global().cash(), 2500) << "a day changes no cash";
}

// The tier is judged on the cash after the sale, and the limits are exclusive: 100,000 leaves tier
// 0 while 100,001 gives tier 1. A sale raises it by one step at most, so 5,000,000 from tier 0
// still gives 1. It does not fall either: tier 2 with 5 in cash stays 2.
TEST_F(RunRules, RewardTierRisesOneStepPerSaleAndOnlyOnSales) {
    start(12);
    struct Case {
        int tier;
        int64_t cash_after_sale;
        int expected;
    };
    const Case cases[] = {{0, 100000, 0}, {0, 100001, 1}, {0, 5000000, 1}, {1, 1000000, 1}, {1, 1000001, 2}, {2, 5, 2}};
    BaseItem& weed = row("DitchWeed");
    for (const Case& c : cases) {
        arrange().reward_tier = c.tier;
        arrange().inventory[weed.item_name] = 1;
        // One unit is sold at 10, so starting 10 short lands the cash exactly on the case's
        // figure. For 100,001 the sale starts from 99,991.
        arrange().cash = c.cash_after_sale - 10;
        EXPECT_TRUE(global().sell_item(weed.item_name, 10, 1));
        EXPECT_EQ(global().reward_tier(), c.expected) << "tier " << c.tier << ", cash " << c.cash_after_sale;
    }
    arrange().reward_tier = 0;
    // Two million is above both limits, so a day change or a purchase that looked at the tier
    // would raise it here.
    arrange().cash = 2000000;
    event([&] { global().next_day(); });
    EXPECT_TRUE(global().buy_item(weed.item_name, 10, 1));
    EXPECT_EQ(global().reward_tier(), 0) << "winnings and purchases leave the tier until the next sale";
}

TEST_F(RunRules, LedgerHonoursCashAndTheHundredUnitCap) {
    start(13);
    auto& g = global();
    testing_support::RunSetup(g).cash = 1000;
    EXPECT_TRUE(g.buy_item("Blotter", 200, 5));
    EXPECT_EQ(g.cash(), 0) << "a purchase costing all the cash succeeds";
    EXPECT_FALSE(g.buy_item("Moon Rocks", 1, 1));
    EXPECT_EQ(g.inventory().count("Moon Rocks"), 0u) << "a refused purchase leaves no entry behind";

    testing_support::RunSetup(g).cash = 1000000;
    testing_support::RunSetup(g).inventory["Blotter"] = 95;
    // Cash is plentiful and the price is 1, so the cap alone refuses this: 95 plus 6 is 101. Five
    // more units reach 100 exactly and are accepted.
    EXPECT_FALSE(g.buy_item("Blotter", 1, 6));
    EXPECT_EQ(g.inventory().at("Blotter"), 95);
    EXPECT_TRUE(g.buy_item("Blotter", 1, 5));
    EXPECT_EQ(g.inventory().at("Blotter"), 100);

    EXPECT_FALSE(g.sell_item("Blotter", 1, 101));
    EXPECT_FALSE(g.sell_item("Nothing Held", 1, 1));
    EXPECT_TRUE(g.sell_item("Blotter", 1, 100));
    EXPECT_EQ(g.inventory().count("Blotter"), 0u) << "selling every unit removes the entry";
    auto lines = log();
    // The purchase refused by the cap is logged in the same words as one refused for lack of cash.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not afford to buy 6 Blotter for $6"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sold 100 Blotter for $100"), lines.end());
}

// Stock is valued at today's price, so a trade at that price only moves worth between cash and
// goods. Buying 7 and selling 3 leaves 4 units in the sum.
TEST_F(RunRules, TradesAtTodaysPriceKeepNetWorth) {
    start(14);
    auto& g = global();
    auto net = [&] { return g.cash() + g.check_inventory_value(); };
    testing_support::RunSetup(g).cash = 50000;
    const int64_t before = net();
    BaseItem& pills = row("GrandmasPills");
    EXPECT_TRUE(g.buy_item(pills.item_name, pills.current_price(), 7));
    EXPECT_EQ(net(), before);
    EXPECT_TRUE(g.sell_item(pills.item_name, pills.current_price(), 3));
    EXPECT_EQ(net(), before);
}

TEST_F(RunRules, InterceptionTakesTheLargerHalfAndTheRowFollows) {
    start(15);
    auto& g = global();
    EXPECT_EQ(g.loose_drugs(), "Due to a big ass brain or luck, you had no product to intercept. Happy selling!");
    EXPECT_EQ(g.check_saved_drugs(), "");
    BaseItem& weed = row("DitchWeed");
    testing_support::RunSetup(g).inventory[weed.item_name] = 7;
    // This call only reports, and it has to come before the loss, because it works from the stock
    // still held: of 7 units, 3 are saved and 4 are then lost.
    EXPECT_EQ(g.check_saved_drugs(), "You avoided losing 3 Ditch Weed to law enforcement.");
    EXPECT_EQ(g.loose_drugs(), "You lost 4 Ditch Weed");
    EXPECT_EQ(g.inventory().at(weed.item_name), 3);
    EXPECT_EQ(weed.quantity_owned(), 3);
    EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Quantity"), "3");
    testing_support::RunSetup(g).inventory[weed.item_name] = 1;
    // An odd count rounds against the player, so a single unit is lost entirely.
    EXPECT_EQ(g.loose_drugs(), "You lost 1 Ditch Weed");
    EXPECT_EQ(g.inventory().at(weed.item_name), 0) << "the entry stays at 0";
    EXPECT_EQ(g.loose_drugs(), "You lost 0 Ditch Weed");
}

TEST_F(RunRules, ResetOnTheLastDayStartsANewRun) {
    start(16);
    auto& g = global();
    // 29 trips lead from day 1 to day 30, going through travel buttons 1 to 6 in turn.
    for (int i = 0; i < 29; ++i) travel(1 + i % 6);
    ASSERT_EQ(g.current_day(), 30);
    EXPECT_FALSE(shown("ButtonTravel"));
    EXPECT_TRUE(shown("ButtonFinish"));
    // Cash, stock and an open row are all put out of their starting state, so the reset has
    // something to undo in each.
    testing_support::RunSetup(g).cash = 9999;
    testing_support::RunSetup(g).inventory["Blotter"] = 3;
    press("DitchWeed/Button");
    ASSERT_TRUE(shown("DitchWeed/HBoxBuySell"));
    event([&] { g.reset_game(); });
    EXPECT_EQ(g.current_day(), 1);
    EXPECT_EQ(g.cash(), 2500);
    EXPECT_EQ(g.debt(), 5000);
    EXPECT_TRUE(g.inventory().empty());
    EXPECT_TRUE(shown("ButtonTravel"));
    EXPECT_FALSE(shown("ButtonFinish"));
    EXPECT_FALSE(shown("DitchWeed/HBoxBuySell")) << "the open row is closed";
    EXPECT_EQ(text("CurrentDay"), "1");
    EXPECT_EQ(text("CashAmount"), "2,500");
    EXPECT_EQ(text("DistrictName"), "Welcome to Velquor");
}

// Money stops at the largest 64-bit value instead of wrapping to a negative debt. 8.6e18 times
// 1.075 is about 9.25e18, just past the limit of about 9.22e18.
TEST_F(RunRules, InterestSaturatesAtTheLargestAmountOfMoney) {
    start(16);
    const std::pair<int64_t, int64_t> cases[] = {
        {5000, 5375},
        {8000000000000000000, 8600000000000000000},  // 1.075 times, still in range (within a real's precision)
        {8600000000000000000, INT64_MAX},
        {INT64_MAX, INT64_MAX},
        {0, 0},
    };
    for (const auto& [debt, next] : cases) {
        arrange().debt = debt;
        event([&] { global().next_day(); });
        // Below 2 to the 53rd a double holds every whole number, so the result can be compared
        // exactly, as can the saturated value. Near 8.6e18 neighbouring doubles are 1024 apart,
        // which is why the other branch allows 2048.
        if (next == INT64_MAX || debt < (int64_t{1} << 53))
            EXPECT_EQ(global().debt(), next) << debt;
        else
            EXPECT_NEAR(static_cast<double>(global().debt()), static_cast<double>(next), 2048.0) << debt;
    }
    // The developer key, pressed far past the point where the real no longer fits.
    start(17);
    node<game::DebugTools>("Main/DebugTools").set_enabled(true);
    // Each press adds a day's interest. From 5000 the limit is reached after roughly 486 days, so
    // 600 presses also cover many days spent at the limit.
    for (int i = 0; i < 600; ++i) ok({{"cmd", "key"}, {"key", "N"}});
    EXPECT_EQ(global().debt(), INT64_MAX);
    EXPECT_EQ(text("DebtAmount"), "9,223,372,036,854,775,807");
}
