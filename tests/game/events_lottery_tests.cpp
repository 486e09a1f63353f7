// Lotto offers: captions and prices by tier, enabling by cash, buying, settlement one ticket a day, receipts.
#include "EventsFixture.h"
#include "game/content/RewardTiers.h"
#include "game/events/SenderLottery.h"
#include "game/run/TextRules.h"

using platform::Json;
using testing_support::EventsFixture;
using namespace game;

class Lottery : public EventsFixture {
protected:
    // Delivers `count` lotto offers with the next day sequence.
    void offers_tomorrow(int count) {
        event([&] {
            SenderSettings s;
            s.message_title = "Velquor Lotto Tickets";
            s.messages_text = {"Buy a ticket."};
            // The upper bound lies outside the draw, so a range from count to count + 1 gives
            // exactly count offers.
            s.quantity_min = count;
            s.quantity_max = count + 1;
            s.frequency_min = 100;
            s.frequency_max = 101;
            // The counter gives each sender its own name, so a test can call this helper more than
            // once.
            auto& sender = inbox().add_sender<SenderLottery>(
                "SenderLotteryTest" + std::to_string(++_senders),
                [this] { return std::make_unique<MessageLottery>(game().content().inbox.texts, game().content().inbox.lotto); }, s);
            // Must come before travel(), whose day change delivers the offers.
            sender.send_at_next_day();
        });
        travel();
    }
    // Index 0 is the newest offer. The result ends in a slash so that a node name can follow.
    std::string offer(int i) { return "MessagePanel/MessageLottery[" + std::to_string(i) + "]/"; }
    const LottoContent& lotto() { return game().content().inbox.lotto; }
    int _senders = 0;
};

TEST_F(Lottery, AnOfferKeepsTheTierItArrivedWithAndJudgesItsButtonsByCash) {
    begin(31, no_threats());
    offers_tomorrow(1);
    // Raised after the first offer has arrived, so only the second may show the prices of tier 1.
    event([&] { arrange().reward_tier = 1; });
    offers_tomorrow(1);
    press("ButtonMessage");
    // The newest offer is on top: tier 1, the older one tier 0.
    EXPECT_EQ(text(offer(0) + "ButtonSmall"), "$2k");
    EXPECT_EQ(text(offer(0) + "ButtonMedium"), "$5k");
    EXPECT_EQ(text(offer(0) + "ButtonLarge"), "$10k");
    EXPECT_EQ(text(offer(1) + "ButtonSmall"), "$100");
    EXPECT_EQ(text(offer(1) + "ButtonMedium"), "$250");
    EXPECT_EQ(text(offer(1) + "ButtonLarge"), "$1,000");
    EXPECT_FALSE(tree(offer(0) + "ButtonSmall")["disabled"].get<bool>()) << "2,500 covers $2k";
    EXPECT_TRUE(tree(offer(0) + "ButtonMedium")["disabled"].get<bool>()) << "but not $5k";
    EXPECT_FALSE(tree(offer(1) + "ButtonLarge")["disabled"].get<bool>());
}

TEST_F(Lottery, BuyingAtTheExactPriceSpendsEverythingAndReJudgesEveryOffer) {
    begin(32, no_threats());
    offers_tomorrow(2);
    event([&] { arrange().cash = 1000; });
    press("ButtonMessage");
    EXPECT_FALSE(tree(offer(0) + "ButtonLarge")["disabled"].get<bool>()) << "cash equal to the price enables the button";
    press(offer(0) + "ButtonLarge");
    Json s = state();
    EXPECT_EQ(s["cash"], 0);
    // The large button stands for ticket size 3, the small and medium ones for 1 and 2.
    EXPECT_EQ(s["lottery_tickets"], Json::parse(R"([{"ticket_size":3,"ticket_tier":0,"ticket_price":1000}])"));
    EXPECT_EQ(text(offer(0) + "MessageBody"), "You purchased a Velquor Small Ball Lotto ticket for $1,000");
    for (const char* b : {"ButtonSmall", "ButtonMedium", "ButtonLarge"}) {
        EXPECT_FALSE(shown(offer(0) + b)) << "a spent offer hides its buttons";
        // The panel stays open between the purchase and this check, so the second offer must
        // follow the cash without being opened again.
        EXPECT_TRUE(tree(offer(1) + b)["disabled"].get<bool>()) << "the other offer sees the cash drop at once";
    }
    EXPECT_EQ(text("CashAmount"), "0");
}

TEST_F(Lottery, TooLittleCashFilesNothingButSpendsTheOffer) {
    begin(33, no_threats());
    offers_tomorrow(1);
    // The offer was drawn while the cash still covered it; the cash then drops without a redraw.
    press("ButtonMessage");
    event([&] { arrange().cash = 50; });
    // The button is still enabled from the earlier draw, so the press gets through and the
    // purchase itself has to turn down 50 against a price of 100.
    press(offer(0) + "ButtonSmall");
    EXPECT_EQ(state()["cash"], 50);
    EXPECT_EQ(state()["lottery_tickets"], Json::array());
    EXPECT_TRUE(log_has(log(), "No Lottery Ticket was purchased."));
    EXPECT_EQ(text(offer(0) + "MessageBody"), "You purchased a Velquor Small Ball Lotto ticket for $100");
    EXPECT_FALSE(shown(offer(0) + "ButtonSmall"));
}

TEST_F(Lottery, TwoTicketsSettleOnTheNextTwoDayChangesOldestFirst) {
    begin(34, no_threats());
    offers_tomorrow(2);
    press("ButtonMessage");
    press(offer(0) + "ButtonSmall");
    press(offer(1) + "ButtonMedium");
    press("MessagesCloseButton");
    EXPECT_EQ(state()["cash"], 2500 - 100 - 250);
    // Taken before any ticket settles, so a receipt that raised the count would show in the loop.
    const int badge = state()["new_messages"];

    // The prices stand in the order of purchase, and each pass travels once, so each day change
    // must settle exactly one ticket.
    for (int64_t price : {100, 250}) {
        const int64_t cash = state()["cash"];
        travel();
        Json s = state();
        // The whole change in cash is taken as the prize, which holds only while nothing else in
        // the day change pays or costs; threats are off for this run.
        const int64_t prize = s["cash"].get<int64_t>() - cash;
        const LottoTicket& ticket = lotto().ticket(0, price == 100 ? 1 : 2);
        EXPECT_GE(prize, ticket.prize_low);
        // The upper end of the range is not part of it: a prize is at least prize_low and below
        // prize_high.
        EXPECT_LT(prize, ticket.prize_high);
        EXPECT_TRUE(shown("LotteryPopup"));
        EXPECT_EQ(text("LWinAmount"), comma_sep(prize));
        EXPECT_EQ(s["back_function"], "_on_LotteryCloseButton_pressed");
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().front(),
                  std::make_pair(std::string("MessageLotteryReceipt"),
                                 "Your $" + comma_sep(price) + " ticket won $" + comma_sep(prize) + " in the Velquor Small Ball Lotto."));
        EXPECT_EQ(text("MessagesVBox/MessageLotteryReceipt/MessageTitle"), "Velquor Lotto");
        EXPECT_EQ(s["new_messages"], badge) << "receipts are not counted";
        // The popup has taken the back action. Going back closes it and gives the action back to
        // the city.
        ok({{"cmd", "back"}});
        EXPECT_FALSE(shown("LotteryPopup"));
        EXPECT_EQ(state()["back_function"], "_go_back");
    }
    EXPECT_EQ(state()["lottery_tickets"], Json::array());
    // A third day change with no ticket left must not bring the popup back.
    travel();
    EXPECT_FALSE(shown("LotteryPopup"));
}

TEST_F(Lottery, PrizesStayWithinTheirRangesAndABadSizeWinsNothing) {
    begin(35);
    event([&] {
        for (int tier = 0; tier <= HIGHEST_REWARD_TIER; ++tier)
            for (int size = 1; size <= 3; ++size) {
                const LottoTicket& ticket = lotto().ticket(tier, size);
                // The two start at the opposite ends, so the first draw inside the range replaces
                // both.
                int64_t low = ticket.prize_high, high = ticket.prize_low;
                for (int i = 0; i < 100; ++i) {
                    const int64_t p = global().get_lottery_reward(size, tier);
                    low = std::min(low, p);
                    high = std::max(high, p);
                }
                EXPECT_GE(low, ticket.prize_low) << tier << "/" << size;
                EXPECT_LT(high, ticket.prize_high) << tier << "/" << size;
            }
        const int64_t cash = global().cash();
        // Sizes run from 1 to 3. Size 4 pays nothing, leaves the cash alone and writes a log line.
        EXPECT_EQ(global().get_lottery_reward(4, 0), 0);
        EXPECT_EQ(global().cash(), cash);
    });
    EXPECT_TRUE(log_has(log(), "Ticket size out of range :4"));
    EXPECT_EQ(lotto().tier(7).name, "Velquor Small Ball Lotto") << "a tier out of range reads as tier 0";
}

TEST_F(Lottery, NoTicketIsSoldOnTheLastDayAndTheOfferSaysWhy) {
    struct Case {
        int day;  // the day the offers are seen on
        bool on_sale;
    } cases[] = {{29, true}, {30, false}};
    uint64_t seed = 36;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        begin(seed++, no_threats());
        // One day short, since travel() moves the day on by one: 28 becomes 29, and 29 becomes 30,
        // the last day.
        event([&] { arrange().current_day = c.day - 1; });
        offers_tomorrow(1);  // one offer arrives with the travel to c.day
        ASSERT_EQ(state()["current_day"], c.day);
        press("ButtonMessage");
        for (const char* b : {"ButtonSmall", "ButtonMedium", "ButtonLarge"})
            EXPECT_EQ(tree(offer(0) + b)["disabled"].get<bool>(), !c.on_sale) << b;
        EXPECT_EQ(shown(offer(0) + "LottoClosedReason"), !c.on_sale);
        if (!c.on_sale) {
            EXPECT_EQ(text(offer(0) + "LottoClosedReason"), "No tickets on the last day: the next draw comes after the run has ended.");
            // Nor does the rule take money for a draw that never comes, whatever reaches it.
            event([&] { global().lottery_ticket_purchased(LotteryTicket{1, 0, 100}); });
            // Still the full starting cash: the direct call for a $100 ticket charged nothing.
            EXPECT_EQ(state()["cash"], 2500);
            EXPECT_EQ(state()["lottery_tickets"], Json::array());
        } else {
            press(offer(0) + "ButtonSmall");
            EXPECT_EQ(state()["lottery_tickets"].size(), 1u);
            EXPECT_FALSE(shown(offer(0) + "LottoClosedReason"));
        }
    }
}
