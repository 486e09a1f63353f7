// A market row: the buy and sell panel's slider rules, its texts, its purchase record and its price walk.
#include <algorithm>

#include "GameFixture.h"
#include "game/market/BaseItem.h"
#include "game/run/TextRules.h"

using testing_support::GameFixture;
using namespace game;

class ItemRow : public GameFixture {
protected:
    BaseItem* weed = nullptr;
    void SetUp() override {
        start(21);
        // The row belongs to the running game's tree, so it is looked up again for each test after
        // the game has started.
        weed = &node<BaseItem>("ItemContainer/DitchWeed");
    }
    void price(int64_t p) {
        // This writes to the run's ledger, where the row reads its price, and draws nothing.
        // Labels already on screen keep their text until something updates them.
        arrange().item_prices[weed->item_name] = p;
    }
    // The row has to be opened first, because the buy and sell buttons sit inside it.
    void open_panel(bool buy) {
        press("DitchWeed/Button");
        press(buy ? "DitchWeed/ButtonBuy" : "DitchWeed/ButtonSell");
    }
    platform::Json slider() { return tree("DitchWeed/QuantitySlider"); }
    std::string action() { return text("DitchWeed/PurchasePanel/Price"); }
    void hold(int64_t units) {
        arrange().inventory[weed->item_name] = units;
    }
};

TEST_F(ItemRow, BuyPanelOffersWhatCashAndTheCapAllow) {
    struct Case {
        int64_t cash, price, held;
        int64_t max;  // -1: the slider is hidden
        int64_t value;
        std::string text;
    };
    // The maximum is the smaller of what cash buys and what is free of the 100 places. 1,000 at
    // 300 buys 3. 1,000,000 at 10 would buy far more than the 60 places left beside the 40 held.
    const Case cases[] = {
        {1000, 300, 0, 3, 1, "Buy 1 Ditch Weed for $300"},   {1000000, 10, 40, 60, 1, "Buy 1 Ditch Weed for $10"},
        {1000, 10, 99, 1, 1, "Buy 1 Ditch Weed for $10"},     // cash covers 2 to 100: shown, maximum 1
        {100000, 10, 99, -1, 1, "Buy 1 Ditch Weed for $10"},  // cash covers more than 100: hidden
        {50, 50, 0, -1, 1, "Buy 1 Ditch Weed for $50"},       // exactly one unit
    };
    for (const Case& c : cases) {
        arrange().cash = c.cash;
        price(c.price);
        hold(c.held);
        open_panel(true);
        auto s = slider();
        // A hidden slider has no maximum worth comparing, but its value still counts: the action
        // text must offer one unit.
        if (c.max < 0) {
            EXPECT_FALSE(s["shown"].get<bool>()) << c.text;
        } else {
            EXPECT_TRUE(s["shown"].get<bool>()) << c.text;
            EXPECT_EQ(s["max"], c.max) << c.text;
        }
        EXPECT_EQ(s["value"], c.value) << c.text;
        EXPECT_EQ(action(), c.text);
        // Closing the panel leaves the row open, and the next case needs a closed row to start
        // from.
        press("DitchWeed/ButtonClose");
        ok({{"cmd", "back"}});  // closes the row
    }
}

TEST_F(ItemRow, SliderMovesTheActionTextAndConfirmBooksTheTrade) {
    // 1,000 at 100 a unit makes 10 the most that can be bought, which is where the request for 99
    // ends up.
    arrange().cash = 1000;
    price(100);
    open_panel(true);
    ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 7}});
    EXPECT_EQ(action(), "Buy 7 Ditch Weed for $700");
    ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 99}});
    EXPECT_EQ(action(), "Buy 10 Ditch Weed for $1,000") << "the slider clamps to what cash allows";
    press("DitchWeed/ButtonConfirm");
    EXPECT_EQ(global().cash(), 0);
    EXPECT_EQ(global().inventory().at("Ditch Weed"), 10);
    EXPECT_EQ(text("HBoxItemInfo/Quantity"), "10");
    EXPECT_TRUE(shown("DitchWeed/Colon"));
    EXPECT_TRUE(tree("DitchWeed/ButtonBuy")["disabled"].get<bool>()) << "no cash left";
    EXPECT_FALSE(tree("DitchWeed/ButtonSell")["disabled"].get<bool>());
    EXPECT_EQ(text("CashAmount"), "0");
    // After the trade the slider is back at a maximum of 100 and no longer carries the limit of
    // the purchase.
    EXPECT_EQ(slider()["max"], 100);
    // Confirming closes the panel but not the row, so back now leads to the row's own closing.
    EXPECT_EQ(front().back_function(), "go_back_close_buttons");
}

TEST_F(ItemRow, SellPanelOpensAtTheWholeHoldingAndTracksWhatItCost) {
    arrange().cash = 1000;
    // Each purchase ends with a closed row, so the next one can open it again at a new price.
    auto buy = [&](int64_t p, int64_t q) {
        price(p);
        open_panel(true);
        ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", q}});
        press("DitchWeed/ButtonConfirm");
        ok({{"cmd", "back"}});
    };
    buy(10, 1);
    buy(11, 2);
    // The record adds up purchases at different prices: 1 at 10 and 2 at 11 make 3 for 32.
    EXPECT_EQ(text("DitchWeed/InventoryMessage"), "You last bought 3 for $32");
    open_panel(false);
    EXPECT_EQ(slider()["value"], 3);
    EXPECT_EQ(slider()["max"], 3);
    EXPECT_TRUE(shown("DitchWeed/InventoryMessage"));
    // Selling uses today's price for every unit, whatever was paid: 3 at 11 make 33.
    EXPECT_EQ(action(), "Sell 3 Ditch Weed for $33");
    ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 1}});
    press("DitchWeed/ButtonConfirm");
    EXPECT_EQ(text("DitchWeed/InventoryMessage"), "You last bought 2 for $22");
    EXPECT_EQ(weed->get_inventory_info(), "2 Ditch Weed\n");
    EXPECT_EQ(weed->get_inventory_value(), 22);
}

TEST_F(ItemRow, SellPanelWithOneUnitHidesTheSlider) {
    // The holding is set before the panel opens, since opening is when the slider is judged. With
    // one unit there is no quantity to choose.
    hold(1);
    open_panel(false);
    EXPECT_FALSE(slider()["shown"].get<bool>());
    EXPECT_EQ(action(), "Sell 1 Ditch Weed for $" + std::to_string(weed->current_price()));
}

TEST_F(ItemRow, OnlyOneRowIsOpenAndBackClosesPanelThenRow) {
    press("DitchWeed/Button");
    // Opening a second row closes the first, so the two steps back below both belong to this one.
    // The first closes its panel, the second the row, and then the city's own handler is in charge
    // again.
    press("GasStationShrooms/Button");
    EXPECT_FALSE(shown("DitchWeed/HBoxBuySell"));
    EXPECT_TRUE(shown("GasStationShrooms/HBoxBuySell"));
    press("GasStationShrooms/ButtonBuy");
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("GasStationShrooms/PurchasePanel"));
    EXPECT_TRUE(shown("GasStationShrooms/HBoxBuySell"));
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("GasStationShrooms/HBoxBuySell"));
    EXPECT_EQ(front().back_function(), "_go_back");
}

TEST_F(ItemRow, PriceWalkStaysInRangeAndJumpsToTheFarBand) {
    // The defaults of a row: 10 to 1000, moves of up to 100, a jump one day in four.
    ItemSettings defaults;
    defaults.id = "Default";
    BaseItem* row = nullptr;
    // The row hangs directly from the root and not in the market, so its settings can be the plain
    // defaults and its price moves only when this test moves it.
    event([&] { row = &game().tree().root()->add<BaseItem>(defaults, game().content()); });
    for (int i = 0; i < 5000; ++i) {
        const int64_t p = row->update_price(row->current_price());
        ASSERT_GE(p, 10);
        // The upper end of the range, 1,000, is not reached.
        ASSERT_LE(p, 999);
        // The new price goes back into the ledger so that the next step walks on from it. Without
        // this all 5,000 steps would start at the same price.
        arrange().item_prices[row->item_name] = p;
    }
    ItemSettings jumpy = defaults;
    jumpy.id = "Jumpy";
    jumpy.max_change_chance = 1.0;  // every day a jump
    event([&] { row = &game().tree().root()->add<BaseItem>(jumpy, game().content()); });
    // The middle of 10 to 1,000 is 505. A price below it jumps to the top hundred, 900 to 999, and
    // one at or above it to the bottom hundred, 10 to 109. 504 and 505 sit on either side of that
    // line.
    for (int64_t from : {10, 300, 504, 505, 800, 999}) {
        arrange().item_prices[row->item_name] = from;
        const int64_t p = row->update_price(from);
        if (from < 505)
            EXPECT_GE(p, 900) << from;
        else
            EXPECT_LT(p, 110) << from;
    }
}

TEST_F(ItemRow, ResetShowsTheNewPriceAndNoHolding) {
    hold(5);
    // Changing the ledger draws nothing, so the row is told to update before the signs of a
    // holding are checked.
    weed->update_ui();
    EXPECT_TRUE(shown("DitchWeed/Colon"));
    // The holding is the ledger's: a row is reset with the run, which empties the ledger first.
    event([&] { global().reset_game(); });
    EXPECT_FALSE(shown("DitchWeed/Colon"));
    EXPECT_FALSE(shown("HBoxItemInfo/Quantity"));
    EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Price"), game::comma_sep(weed->current_price()));
    EXPECT_EQ(global().item_prices().at("Ditch Weed"), weed->current_price());
    EXPECT_LT(weed->current_price(), 60) << "Ditch Weed starts in the lower half of its range";
}

TEST_F(ItemRow, TheChangeSinceYesterdayShowsItsDirectionAsAnArrowAndItsAmount) {
    EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Change"), "") << "day one has no yesterday";
    for (int day = 0; day < 8; ++day) {
        const int64_t before = weed->current_price();
        // Only this row moves to its next day; the run's day and the other rows stay where they
        // are.
        event([&] { weed->next_day(); });
        const int64_t by = weed->current_price() - before;
        // The arrow carries the sign and the amount is always positive, so a fall from 50 to 42
        // reads "▼ 8". An unchanged price shows nothing.
        const std::string want = by > 0 ? "▲ " + game::comma_sep(by) : by < 0 ? "▼ " + game::comma_sep(-by) : "";
        EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Change"), want) << before << " to " << weed->current_price();
    }
    event([&] { global().reset_game(); });
    EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Change"), "") << "a new run starts without one";
}

TEST_F(ItemRow, StepperButtonsPickAnExactQuantityWithinTheSlidersRangeAndShowTheCashAfter) {
    // Enough for exactly ten units with 5 left over, whatever the seed's price is. The remainder
    // makes the text for the cash afterwards easy to check: two units leave eight prices and 5.
    arrange().cash = 10 * weed->current_price() + 5;
    press("DitchWeed/Button");
    press("DitchWeed/ButtonBuy");
    ASSERT_TRUE(shown("DitchWeed/PurchasePanel/HBoxSteppers"));
    press("DitchWeed/ButtonMore");
    press("DitchWeed/ButtonMore");
    // The panel opens at 1, so two presses give 3.
    EXPECT_EQ(slider()["value"], 3);
    press("DitchWeed/ButtonLess");
    EXPECT_EQ(slider()["value"], 2);
    EXPECT_EQ(text("DitchWeed/PurchasePanel/CashAfter"), "Cash after: $" + game::comma_sep(8 * weed->current_price() + 5));
    press("DitchWeed/ButtonMax");
    EXPECT_EQ(slider()["value"], 10) << "as many as the cash buys";
    press("DitchWeed/ButtonMore");
    EXPECT_EQ(slider()["value"], 10) << "never past the slider's end";
    // Nine presses would bring 10 down to 1; the other three must not take it below.
    for (int i = 0; i < 12; ++i) press("DitchWeed/ButtonLess");
    EXPECT_EQ(slider()["value"], 1);
    press("DitchWeed/ButtonConfirm");
    EXPECT_EQ(global().held("Ditch Weed"), 1);
}

TEST_F(ItemRow, HistoryOpensFromTheRowWithTheRunsPricesOfTheItemAndCloses) {
    // The test keeps its own list beside the run's, beginning with the first day's price.
    std::vector<int64_t> seen{weed->current_price()};
    press("DitchWeed/Button");
    press("DitchWeed/ButtonHistory");
    ASSERT_TRUE(shown("DitchWeed/PriceHistory"));
    EXPECT_EQ(text("DitchWeed/PriceHistory/HistoryTitle"), "Ditch Weed");
    EXPECT_EQ(tree("DitchWeed/PriceChart")["values"], platform::Json(seen));
    EXPECT_EQ(text("DitchWeed/HistorySummary"), "Today’s is the first price of the run: $" + game::comma_sep(seen[0]) + ".");
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("DitchWeed/PriceHistory"));
    EXPECT_TRUE(shown("DitchWeed/HBoxBuySell")) << "back closes the sheet first, then the row";
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("DitchWeed/HBoxBuySell"));

    for (int day = 0; day < 4; ++day) {
        travel();
        // The price is noted after each travel, so the list ends with today's. Four travels after
        // the first day make the five days named in the summary.
        seen.push_back(weed->current_price());
    }
    EXPECT_EQ(global().price_history("Ditch Weed"), seen) << "each day's price, today's last";
    press("DitchWeed/Button");
    press("DitchWeed/ButtonHistory");
    EXPECT_EQ(tree("DitchWeed/PriceChart")["values"], platform::Json(seen));
    // These point into the list of prices, which must not grow while they are in use.
    const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
    EXPECT_EQ(text("DitchWeed/HistorySummary"), "Over 5 days: $" + game::comma_sep(seen.front()) + " at first, $" + game::comma_sep(seen.back()) +
                                                    " today. Low $" + game::comma_sep(*low) + ", high $" + game::comma_sep(*high) + ".");
    // The close button does what back did above: it closes the sheet and leaves the row open, so
    // the row's handler is next.
    press("DitchWeed/HistoryClose");
    EXPECT_FALSE(shown("DitchWeed/PriceHistory"));
    EXPECT_EQ(front().back_function(), "go_back_close_buttons");

    event([&] { global().reset_game(); });
    EXPECT_EQ(global().price_history("Ditch Weed"), std::vector<int64_t>{weed->current_price()}) << "a new run starts its own";
}

TEST_F(ItemRow, DisabledBuyAndSellSayWhy) {
    struct Case {
        int64_t cash, price, held;
        bool buy_disabled;
        std::string buy_why;
        bool sell_disabled;
        std::string sell_why;
    };
    // The first case has cash but nothing to sell, the second a holding but cash below the price,
    // and the third cash enough but all 100 places taken.
    const Case cases[] = {
        {1000, 300, 0, false, "", true, "None held"},
        {100, 300, 3, true, "Not enough cash", false, ""},
        {100000, 10, 100, true, "Stash full", false, ""},
    };
    for (const Case& c : cases) {
        arrange().cash = c.cash;
        price(c.price);
        hold(c.held);
        press("DitchWeed/Button");
        const auto buy = tree("DitchWeed/ButtonBuy"), sell = tree("DitchWeed/ButtonSell");
        EXPECT_EQ(buy["disabled"], c.buy_disabled) << c.cash;
        // A button that gives no reason may lack the entry altogether, so a missing one is read as
        // an empty text.
        EXPECT_EQ(buy.value("why", std::string()), c.buy_why) << c.cash;
        EXPECT_EQ(sell["disabled"], c.sell_disabled) << c.cash;
        EXPECT_EQ(sell.value("why", std::string()), c.sell_why) << c.cash;
        // No panel was opened, so a single step back closes the row for the next case.
        ok({{"cmd", "back"}});
    }
}

// The panel's cash and debt are drawn when it opens or the tree is read; either way they are the amounts
// last announced, not whatever the run holds at that moment.
TEST_F(ItemRow, TheClosedPanelsAmountsAreTheLastAnnouncedOnesWhenRead) {
    event([&] {
        arrange().cash = 123456;
        arrange().debt = 7890;
        // This announces the amounts. The later change to 5 skips it, so reading the closed panel
        // must still give 123,456.
        global().update_money_group_ui();
    });
    event([&] { arrange().cash = 5; });  // not announced
    EXPECT_FALSE(shown("DitchWeed/PurchasePanel"));
    EXPECT_EQ(text("DitchWeed/Item_Cash_Amount"), "123,456");
    EXPECT_EQ(text("DitchWeed/Item_Debt_Amount"), "7,890");
    event([&] {
        arrange().cash = 2000;
        global().update_money_group_ui();
    });
    open_panel(true);
    EXPECT_EQ(text("DitchWeed/Item_Cash_Amount"), "2,000");
}
