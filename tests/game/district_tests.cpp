// Item levels: the window of shown rows slides as net value passes each threshold, and the retired
// row's stock is sold after the trade that caused the rise.
#include "GameFixture.h"
#include "game/inbox/MessagePanel.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"

using testing_support::GameFixture;
using namespace game;

// Each test sets prices, stock and cash through arrange(), then runs a trade and reads the level
// afterwards. Many of these trades are for zero units, which has the level judged without moving
// cash or stock.
class Levels : public GameFixture {
protected:
    BaseDistrict* district = nullptr;
    void SetUp() override {
        start(31);
        district = district_panel();
    }
    // Row numbers are fixed: a retired row keeps its index and can still be read here. Valid
    // indexes are 0 to 12, and this helper does not check them.
    BaseItem& row(int i) { return *district->row(i); }
    void set_price(int i, int64_t p) {
        arrange().item_prices[row(i).item_name] = p;
    }
    void hold(int i, int64_t units) {
        arrange().inventory[row(i).item_name] = units;
    }
    // A trade through the ledger as the row's confirm makes it, as one event.
    void trade(int i, bool buy, int64_t units) {
        event([&] {
            if (buy)
                global().buy_item(row(i).item_name, row(i).current_price(), units);
            else
                global().sell_item(row(i).item_name, row(i).current_price(), units);
        });
    }
    std::vector<bool> shown_rows() {
        std::vector<bool> out;
        // Level n shows the nine rows from n to n + 8, so level 0 shows 0 to 8 and level 4 shows 4
        // to 12.
        for (int i = 0; i < 13; ++i) out.push_back(row(i).visible());
        return out;
    }
    game::MessagePanel& inbox() { return node<game::MessagePanel>("BaseCity/MessagePanel"); }
    size_t queued() { return inbox().queued().size(); }
};

TEST_F(Levels, ThresholdIsStrictAndDebtDoesNotCount) {
    // Counted against the cash, this debt would hold the net value far below 25,000 and the second
    // half could not pass.
    arrange().debt = 10000000;
    set_price(2, 100);
    hold(2, 1);
    arrange().cash = 24900;  // 24,900 cash and 100 in stock: exactly 25,000
    trade(2, false, 0);
    EXPECT_EQ(district->item_level(), 0);
    arrange().cash = 24901;
    trade(2, false, 0);
    EXPECT_EQ(district->item_level(), 1);
}

TEST_F(Levels, RiseWithStockRetiresTheLowestRowAndSellsItAfterTheTrade) {
    set_price(0, 20);
    hold(0, 50);
    arrange().cash = 30000;
    trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 1);
    EXPECT_FALSE(row(0).visible());
    EXPECT_TRUE(row(9).visible());
    EXPECT_EQ(row(0).quantity_owned(), 0);
    // The entry must be gone from the map, not left behind with zero units.
    EXPECT_EQ(global().inventory().count(row(0).item_name), 0u);
    EXPECT_EQ(global().cash(), 31000) << "50 units at today's 20";
    const std::string receipt = "Congratulations! You can now deal Black Tar. 50 Ditch Weed have been auto-sold for $1,000";
    EXPECT_TRUE(shown("AutoSellPopup"));
    EXPECT_EQ(text("AutoSellMessage"), receipt);
    ASSERT_EQ(queued(), 1u);
    auto& message = *inbox().queued().front();
    EXPECT_EQ(message.title(), "Ditch Weed auto-sold");
    EXPECT_EQ(message.body(), receipt);
}

TEST_F(Levels, RiseWithoutStockHidesTheRowQuietly) {
    arrange().cash = 30000;
    trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 1);
    EXPECT_FALSE(row(0).visible());
    EXPECT_FALSE(shown("AutoSellPopup"));
    EXPECT_EQ(queued(), 0u);
}

TEST_F(Levels, BuyingInTheLowestRowThatCausesARiseSellsThoseUnitsToo) {
    set_price(0, 100);
    arrange().cash = 25001;  // a trade at today's price keeps the net value above the threshold
    press("DitchWeed/Button");
    press("DitchWeed/ButtonBuy");
    // Ten units at 100 leave 24,001 in cash and 1,000 in stock, still 25,001. The rise then sells
    // the ten at the same price, which brings the cash back to 25,001.
    ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 10}});
    press("DitchWeed/ButtonConfirm");
    EXPECT_EQ(district->item_level(), 1);
    EXPECT_EQ(row(0).quantity_owned(), 0);
    EXPECT_EQ(global().inventory().count("Ditch Weed"), 0u);
    EXPECT_EQ(global().cash(), 25001);
}

TEST_F(Levels, OneTradeCanChainThreeRises) {
    set_price(0, 10);
    set_price(1, 10);
    hold(0, 1);
    hold(1, 1);
    // Each auto-sale is itself a trade and judges the level again: selling row 0 brings the second
    // rise, selling row 1 the third. Row 2 is empty, so nothing is sold and the chain stops.
    arrange().cash = 250000;
    trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 3);
    std::vector<bool> expected(13, true);
    expected[0] = expected[1] = expected[2] = false;
    expected[12] = false;
    EXPECT_EQ(shown_rows(), expected);
    EXPECT_EQ(queued(), 2u) << "rows 0 and 1 held stock; row 2 held none";
    // The popup keeps the text of the second rise, since the third sold nothing and wrote none.
    EXPECT_EQ(text("AutoSellMessage"),
              "Congratulations! You can now deal Unicorn Tears. 1 Gas Station Shrooms have been auto-sold for $10");
}

TEST_F(Levels, WithoutStockInTheLowestRowTheSameTradeRisesOnce) {
    set_price(1, 10);
    // Row 0 is the one retired first and it is empty, so no sale follows to judge the level again.
    hold(1, 1);
    arrange().cash = 250000;
    trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 1);
}

TEST_F(Levels, LevelStopsAtFourAndResetRestoresTheWindow) {
    arrange().cash = 50000000;
    // With no stock each trade rises one level, so four reach the top and two more try to pass it.
    for (int i = 0; i < 6; ++i) trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 4);
    std::vector<bool> expected(13, true);
    for (int i = 0; i < 4; ++i) expected[static_cast<size_t>(i)] = false;
    EXPECT_EQ(shown_rows(), expected);
    arrange().cash = 0;
    trade(5, true, 0);
    EXPECT_EQ(district->item_level(), 4) << "a fall never lowers the level";
    event([&] { global().reset_game(); });
    EXPECT_EQ(district->item_level(), 0);
    std::vector<bool> fresh(13, true);
    for (int i = 9; i < 13; ++i) fresh[static_cast<size_t>(i)] = false;
    EXPECT_EQ(shown_rows(), fresh);
}
