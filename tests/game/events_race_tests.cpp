// Horse racing: invitations and their countdown, cups by tier, the bet popup, races, winnings and receipts.
#include <set>

#include "EventsFixture.h"
#include "game/run/TextRules.h"
#include "game/shell/DebugTools.h"

using platform::Json;
using testing_support::EventsFixture;
using namespace game;

class Races : public EventsFixture {
protected:
    // The next day sequence, which starts on `day` + 1, brings an invitation.
    void invitation_on(int day) {
        event([&] {
            // One day short, because travel() moves it on by one: for day 5 this sets 4 and the
            // invitation arrives on 5.
            arrange().current_day = day - 1;
            node<SenderHorseRacing>("SenderHorseRacing").send_at_next_day();
        });
        travel();
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_EQ(state()["current_day"], day);
    }
    // Index 0 is the newest invitation, so after a second one arrives this prefix names that one.
    const std::string inv = "MessagePanel/MessageHorseRacing[0]/";
    std::string body() { return text(inv + "HorseMessageBody"); }
};

TEST_F(Races, AnInvitationCountsDownToTheLastDayOfTheRun) {
    begin(51, no_threats());
    invitation_on(5);
    // The last day for a bet is six days after arrival: an invitation of day 5 reads 1 day on day
    // 10, last chance on day 11 and closed on day 12.
    EXPECT_EQ(body(), "You have 6 days to place your bet in the Tweakers Cup.");
    EXPECT_EQ(text(inv + "MessageTitle"), "Fontucky Derby");
    // A set drops repeats, so five entries mean that no horse runs twice.
    std::set<std::string> horses;
    for (int i = 1; i <= 5; ++i) horses.insert(text(inv + "ButtonHorse" + std::to_string(i)));
    EXPECT_EQ(horses.size(), 5u);
    for (int day = 6; day <= 10; ++day) travel();
    EXPECT_EQ(body(), "You have 1 day to place your bet in the Tweakers Cup.");
    travel();
    EXPECT_EQ(body(), "Last chance to place your bet!");
    // The message panel is not open in this test, so the container's own visible flag is read and
    // not whether it is shown.
    EXPECT_TRUE(tree(inv + "VBoxHorseButtonContainer")["visible"].get<bool>()) << "day 11 still takes bets";
    travel();
    EXPECT_EQ(body(), "Betting is now closed.");
    EXPECT_FALSE(tree(inv + "VBoxHorseButtonContainer")["visible"].get<bool>());

    // Near the end the countdown is cut to the run: on day 28 one day remains, which makes 29 the
    // last day for a bet, and on day 30 none is taken.
    const std::pair<int, std::string> late[] = {
        {28, "You have 1 day to place your bet in the Tweakers Cup."},
        {30, "Betting is now closed."},
    };
    for (const auto& [day, first] : late) {
        begin(52, no_threats());
        invitation_on(day);
        EXPECT_EQ(body(), first) << "day " << day;
    }
}

TEST_F(Races, ABetIsPaidAtOnceAndRacedAtTheNextDayChange) {
    begin(53, no_threats());
    invitation_on(3);
    // Between the cup's limits of 100 and 1,000, so the cash and not the cup sets the top of the
    // slider.
    event([&] { arrange().cash = 700; });
    press("ButtonMessage");
    const std::string horse = text(inv + "ButtonHorse2");
    press(inv + "ButtonHorse2");
    EXPECT_TRUE(shown(inv + "BetPopup"));
    EXPECT_EQ(text(inv + "CupTitle"), "Tweakers Cup");
    Json slider = tree(inv + "Bet_Slider");
    EXPECT_EQ(slider["min"], 100);
    EXPECT_EQ(slider["max"], 700) << "cash below the cup's maximum caps the stake";
    EXPECT_EQ(text(inv + "BettingBody"), "Place a bet of $100 on " + horse + " in the Tweakers Cup.");
    ok({{"cmd", "slide"}, {"path", inv + "Bet_Slider"}, {"value", 700}});
    EXPECT_EQ(text(inv + "BettingBody"), "Place a bet of $700 on " + horse + ".");
    press(inv + "ButtonConfirm");
    Json s = state();
    EXPECT_EQ(s["cash"], 0);
    ASSERT_EQ(s["horse_bets"].size(), 1u);
    EXPECT_EQ(s["horse_bets"][0]["bet_amount"], 700);
    EXPECT_EQ(s["horse_bets"][0]["bet_horse_name"], horse);
    EXPECT_EQ(s["horse_bets"][0]["days_until_race"], 0);
    EXPECT_EQ(body(), "You placed a bet of $700 on " + horse + " in the Tweakers Cup.");
    EXPECT_FALSE(shown(inv + "VBoxHorseButtonContainer"));
    EXPECT_FALSE(shown(inv + "BetPopup"));
    press("MessagesCloseButton");

    travel();
    s = state();
    EXPECT_EQ(s["horse_bets"], Json::array());
    EXPECT_TRUE(shown("HorseRacePopup"));
    // The bet took the cash to 0, so what is there after the race is the winnings.
    const int64_t won = s["cash"];
    const std::string receipt = messages().front().second;
    EXPECT_EQ(messages().front().first, "MessageHorseRacingReceipt");
    EXPECT_EQ(text("HorseRacePopup/CupName"), "Tweakers Cup");
    EXPECT_EQ(text("HorseRacePopup/HR_Cash_Amount"), comma_sep(won));
    // The test accepts either outcome of the draw. Only fifth place pays nothing: fourth pays at
    // least a quarter, which is 175 on a stake of 700.
    if (won == 0) {
        EXPECT_EQ(text("HRWinningsText"), "You lost $");
        EXPECT_EQ(text("HRWinningsAmount"), "700");
        EXPECT_EQ(text("HRResultMessage"), "Hold this L, dead last! " + horse + " came in 5th place.");
        EXPECT_EQ(receipt, horse + " took 5th place. You lost $700 in the Fontucky Derby Tweakers Cup.");
    } else {
        EXPECT_EQ(text("HRWinningsText"), "You won $");
        EXPECT_EQ(text("HRWinningsAmount"), comma_sep(won));
        EXPECT_NE(receipt.find(" place. Your $700 bet won $" + comma_sep(won) + " in the Fontucky Derby Tweakers Cup."), std::string::npos)
            << receipt;
    }
    EXPECT_EQ(state()["back_function"], "_on_ButtonCloseRace_pressed") << "the race popup takes the back action";
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("HorseRacePopup"));
    EXPECT_EQ(state()["back_function"], "_go_back") << "and hands it to the city";
}

TEST_F(Races, TwoBetsRaceOnTheNextTwoDayChangesAndTheCupIsTheInvitationsTier) {
    begin(54, no_threats());
    invitation_on(3);
    // The first invitation is already in and must keep the cup of tier 0; the second arrives under
    // the new tier.
    event([&] { arrange().reward_tier = 1; });
    invitation_on(4);
    event([&] { arrange().cash = 50000; });
    press("ButtonMessage");
    // On top the tier-1 invitation, below it the one that arrived at tier 0 and keeps its cup.
    EXPECT_EQ(text("MessageHorseRacing[0]/CupTitle"), "Boss Up Cup");
    EXPECT_EQ(text("MessageHorseRacing[1]/CupTitle"), "Tweakers Cup");
    EXPECT_EQ(tree("MessageHorseRacing[1]/Bet_Slider")["max"], 1000);
    // The older invitation is bet on first, which puts the Tweakers Cup ahead in the list and so
    // in the order of the races.
    for (int i : {1, 0}) {
        const std::string m = "MessageHorseRacing[" + std::to_string(i) + "]/";
        press(m + "ButtonHorse1");
        // Confirmed without touching the slider, so each bet is the cup's minimum: 100 and then
        // 1,000.
        press(m + "ButtonConfirm");
    }
    Json s = state();
    ASSERT_EQ(s["horse_bets"].size(), 2u);
    EXPECT_EQ(s["horse_bets"][0]["bet_cup_name"], "Tweakers Cup");
    EXPECT_EQ(s["horse_bets"][0]["bet_tier"], 1) << "a bet records the tier at the time of the bet";
    EXPECT_EQ(s["horse_bets"][1]["bet_cup_name"], "Boss Up Cup");
    EXPECT_EQ(s["cash"], 50000 - 100 - 1000);
    press("MessagesCloseButton");
    for (const char* cup : {"Tweakers Cup", "Boss Up Cup"}) {
        travel();
        EXPECT_EQ(text("HorseRacePopup/CupName"), cup);
        press("ButtonCloseRace");
    }
    EXPECT_EQ(state()["horse_bets"], Json::array());
}

TEST_F(Races, TooLittleCashForTheCupRefusesTheBet) {
    begin(55, no_threats());
    invitation_on(3);
    event([&] { arrange().cash = 99; });
    press("ButtonMessage");
    press(inv + "ButtonHorse1");
    EXPECT_EQ(text(inv + "BettingBody"), "You do not have enough cash to place a bet.");
    EXPECT_FALSE(shown(inv + "Bet_Slider"));
    EXPECT_TRUE(tree(inv + "ButtonConfirm")["disabled"].get<bool>());
    // The confirm button is disabled, so place_bet() is called directly to check that it refuses
    // by itself as well.
    event([&] { node<MessageHorseRacing>("MessageHorseRacing").place_bet(); });
    EXPECT_EQ(state()["horse_bets"], Json::array());
    EXPECT_EQ(state()["cash"], 99);
    EXPECT_TRUE(log_has(log(), "No Horse Racing Bet was placed."));
    EXPECT_TRUE(shown(inv + "BetPopup")) << "a refused bet leaves the popup open";
    press(inv + "ButtonCancel");
    press(inv + "ButtonShowPopup");
    press(inv + "ButtonDeleteMessage");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Races, WinningsFollowThePlacement) {
    begin(56);
    struct Range {
        double low, high;
    };
    // By place, the best first.
    const Range multipliers[] = {{7.5, 12.5}, {2.0, 5.0}, {0.9, 2.0}, {0.25, 0.9}, {0, 0}};
    std::map<int, int> seen;
    event([&] {
        for (int i = 0; i < 1000; ++i) {
            HorseRacingBet bet;
            bet.set_bet_amount(100);
            const int64_t cash = global().cash();
            // get_race_winnings() pays the winnings into the cash itself. The stake was never
            // taken here, as the bet does not go through place_bet(), so the cash rises by the
            // winnings alone.
            const HorseRacingBet raced = global().get_race_winnings(bet);
            const int place = raced.get_bet_place();
            // These two stop the run before place - 1 could index outside the five ranges.
            ASSERT_GE(place, 1);
            ASSERT_LE(place, 5);
            const Range r = multipliers[place - 1];
            EXPECT_GE(raced.get_bet_winnings(), static_cast<int64_t>(100 * r.low)) << place;
            EXPECT_LE(raced.get_bet_winnings(), static_cast<int64_t>(100 * r.high)) << place;
            if (place == 4) {
                EXPECT_LT(raced.get_bet_winnings(), 100);
            }
            EXPECT_EQ(raced.lost(), place == 5);
            EXPECT_EQ(global().cash(), cash + raced.get_bet_winnings());
            seen[place] += 1;
        }
    });
    EXPECT_EQ(seen.size(), 5u);
    // A thousand races over five places give about 200 each. With a standard deviation near 13, a
    // count of 120 lies some six deviations below that, so chance alone will hardly fail this.
    for (const auto& [place, n] : seen) EXPECT_GT(n, 120) << place << ": placements are drawn with equal odds";
}

TEST_F(Races, AnInvitationsCashAndDebtFollowEveryChangeTheDaysIncluded) {
    begin(55, no_threats());
    invitation_on(3);
    // The cases run in order on one game, each on top of the changes before it.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a day's interest", [&] { travel(); }},
        {"the developer keys", [&] {
             node<DebugTools>("Main/DebugTools").set_enabled(true);
             ok({{"cmd", "key"}, {"key", "N"}});
             ok({{"cmd", "key"}, {"key", "1"}});
         }},
    };
    for (const auto& c : cases) {
        c.change();
        const Json s = state();
        // Compared with the state after the change and not with fixed figures, so the check holds
        // whatever the interest or the keys do to the amounts.
        EXPECT_EQ(text(inv + "HR_Debt_Amount"), comma_sep(s["debt"].get<int64_t>())) << c.what;
        EXPECT_EQ(text(inv + "HR_Cash_Amount"), comma_sep(s["cash"].get<int64_t>())) << c.what;
    }
}
