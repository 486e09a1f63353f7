// Security threats: when they may start, the two-day attack, the popup, the four responses and their costs.
#include <set>

#include "EventsFixture.h"
#include "game/run/TextRules.h"

using platform::Json;
using testing_support::EventsFixture;
using namespace game;

namespace {
// The popup test compares this text whole, so the curly apostrophe, the asterisk and each line
// break count. The $10,000 is the price of the paid response, the same amount that HackedButton
// takes in the cost test.
const std::string HACKER_TEXT =
    "Your Velquor Wallet has been compromised. To guarantee* your funds security, Lockdown Pro is recommended. How should we proceed?\n\n\n"
    "Purchase Lockdown Pro - we keep your money protected for $10,000\n\nRun Lockdown Basic for free - It’s a coin toss.\n";
const std::string THUG_TEXT =
    "Your product is likely to be intercepted by law enforcement, a reroute is recommended. How should we proceed?\n\n\n"
    "Purchase Reroute Pro - guarantees* safe delivery $10,000\n\nRun ReRoute Basic for free - It’s a coin toss.\n";
// Only a paid response that succeeds ends with these lines. The free successes and the failures
// are compared without them.
const std::string THANKS = "\n\nThank you for choosing BlvckShield Security. Happy Selling!";
}  // namespace

class Threats : public EventsFixture {
protected:
    // An attack of the given type whose popup opens at the next day sequence.
    void attack_tomorrow(const std::string& type, int64_t cash) {
        // Day 15 lies past the first ten days, on which no attack is rolled. Starting the attack
        // here puts it on its first day, so the travel below brings the second day and with it the
        // popup.
        event([&] {
            arrange().current_day = 15;
            arrange().cash = cash;
            threats().start_attack(type);
        });
        travel();
        // A fatal assertion leaves only this helper, so the calling test still runs on after a
        // failure here.
        ASSERT_TRUE(shown("ThreatPopup"));
    }
};

TEST_F(Threats, DaysOneToTenNeverRollAndDayElevenOnlyRaisesTheChance) {
    begin(21);
    // A run begins on day 1, so these nine travels reach day 10 and the one after the loop reaches
    // day 11.
    for (int day = 2; day <= 10; ++day) {
        travel();
        EXPECT_EQ(state()["attack_chance"], 0.0) << "day " << day;
    }
    travel();
    const Json s = state();
    EXPECT_EQ(s["current_day"], 11);
    // A single day past the tenth adds 0.075 to a chance of 0. Day 11 itself still rolls at the
    // old chance, which is why no attack can be running yet.
    EXPECT_DOUBLE_EQ(s["attack_chance"].get<double>(), 0.075);
    EXPECT_FALSE(s["under_attack"].get<bool>());
    EXPECT_TRUE(log_has(log(), "The chance of attack is 0"));
}

TEST_F(Threats, AnAttackWarnsOnItsFirstDayAndDemandsAResponseOnTheSecond) {
    // Seeds run until one starts an attack before day 29, so that its warning and popup both come.
    for (uint64_t seed = 100; seed < 140; ++seed) {
        begin(seed);
        while (!state()["under_attack"].get<bool>() && state()["current_day"].get<int>() < 28) travel();
        // Leaving the loop keeps this seed's run as the current one, with its attack on the first
        // day. If none of the forty seeds starts one, the assertion below ends the test.
        if (state()["under_attack"].get<bool>()) break;
    }
    Json s = state();
    ASSERT_TRUE(s["under_attack"].get<bool>()) << "no seed started an attack";
    EXPECT_EQ(s["attack_day"], 1);
    // The roll picks the type, so the expectations from here on branch on it instead of assuming
    // one.
    const std::string type = s["attack_type"];
    const auto lines = log();
    EXPECT_TRUE(log_has(lines, type == "hacker" ? "Hacker message sent." : "Threat message sent."));
    EXPECT_TRUE(log_has(lines, type == "hacker" ? "Hacker threat!" : "Thug threat!"));
    EXPECT_FALSE(shown("ThreatPopup"));
    EXPECT_TRUE(messages().empty()) << "the warning waits for the next delivery";
    // Kept for comparison with the next day: another roll would move the chance.
    const double chance = s["attack_chance"];

    travel();
    s = state();
    EXPECT_EQ(s["attack_day"], 2);
    EXPECT_EQ(s["attack_chance"], chance) << "a running attack does not roll";
    EXPECT_EQ(s["threat_level"], 1);
    EXPECT_EQ(s["new_messages"], 1);
    // This has to be fatal, because the next check indexes the first message.
    ASSERT_EQ(messages().size(), 1u);
    if (type == "hacker") {
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix and leaves the rest of the sentence open.
        EXPECT_EQ(messages()[0].second.rfind("Alert: Suspicious activity detected. Have you logged in from ", 0), 0u);
    }
    EXPECT_TRUE(shown("ThreatPopup"));
    EXPECT_EQ(text("ThreatMessage"), type == "hacker" ? HACKER_TEXT : THUG_TEXT);
    // One popup serves both types and shows two of its four buttons: the paid and the free
    // response to the attack at hand.
    EXPECT_EQ(shown("HackedButton"), type == "hacker");
    EXPECT_EQ(shown("DIYButton"), type == "hacker");
    EXPECT_EQ(shown("BribeButton"), type == "thug");
    EXPECT_EQ(shown("HideButton"), type == "thug");
    EXPECT_TRUE(shown("SecurityDisclaimer"));
    EXPECT_TRUE(tree("ThreatCloseButton")["disabled"].get<bool>());
    EXPECT_TRUE(tree("ButtonTravel")["disabled"].get<bool>());
    EXPECT_TRUE(tree("BribeButton")["disabled"].get<bool>()) << "2,500 does not cover the paid response";
    // Going back does not get round the decision: the popup stays open and the console asks for a
    // response.
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("ThreatPopup"));
    EXPECT_TRUE(log_has(log(), "Respond to threat before coninueing."));

    // The free response is pressed for either type, since the paid one is disabled at this cash.
    // It ends the attack at once, but the popup stays open to show the outcome until it is closed.
    press(type == "hacker" ? "DIYButton" : "HideButton");
    s = state();
    EXPECT_FALSE(s["under_attack"].get<bool>());
    EXPECT_EQ(s["attack_day"], 0);
    EXPECT_EQ(s["attack_chance"], 0.0);
    for (const char* b : {"BribeButton", "HideButton", "HackedButton", "DIYButton"}) EXPECT_FALSE(shown(b)) << b;
    EXPECT_FALSE(shown("SecurityDisclaimer")) << "a free response hides the fine print";
    // Once a response is given, back leads to the popup's close handler; closing it hands back to
    // the city's usual handler and frees the travel button.
    EXPECT_EQ(s["back_function"], "_on_CloseButton_pressed");
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("ThreatPopup"));
    EXPECT_FALSE(tree("ButtonTravel")["disabled"].get<bool>());
    EXPECT_EQ(state()["back_function"], "_go_back");
    travel();
    EXPECT_FALSE(state()["under_attack"].get<bool>()) << "the day after a response rolls at chance 0";
}

TEST_F(Threats, LockdownResponsesTakeTheirCostAndAQuarterOnFailure) {
    struct Case {
        const char* button;
        int64_t cash;
        // Both are the whole balance after the response. The paid one costs 10,000 first and a
        // failure then takes a quarter of the rest: 50,000 becomes 40,000, then 30,000. The free
        // one risks a quarter of everything: 100,000 becomes 75,000.
        int64_t if_safe, if_lost;
        std::string safe_text, lost_text;
    };
    const Case cases[] = {
        {"HackedButton", 50000, 40000, 30000,
         "We’re awesome! Lockdown Pro was successful, your funds are safe. \n\nYou protected yourself from losing $10,000 to hackers." +
             THANKS,
         "Don't be mad at us, we told you it works 99% of the time. Welcome to the 1%! \n\n You’ve lost $10,000 to hackers."},
        {"DIYButton", 100000, 100000, 75000, "Can’t believe that actually worked. Your funds are safe, happy selling!",
         "Hey, cheap ass. Lockdown Basic failed. You’ve lost $25,000"},
    };
    for (const Case& c : cases) {
        const bool paid = std::string(c.button) == "HackedButton";
        std::set<bool> outcomes;
        // The outcome depends on the seed, so fresh runs are tried until the set holds both true
        // and false. The upper limit ends the search if one of them never comes.
        for (uint64_t seed = 200; seed < 1200 && outcomes.size() < 2; ++seed) {
            begin(seed);
            attack_tomorrow("hacker", c.cash);
            press(c.button);
            const int64_t cash = state()["cash"];
            // Success is read from the balance alone. Any balance other than the two listed fails
            // the check below, and the popup's text must agree with the outcome found here.
            const bool safe = cash == c.if_safe;
            if (!safe) {
                EXPECT_EQ(cash, c.if_lost) << c.button << " seed " << seed;
            }
            EXPECT_EQ(text("ThreatMessage"), safe ? c.safe_text : c.lost_text) << c.button << " seed " << seed;
            // The cash label is compared only where the response changed the balance; a free
            // success leaves it as it was.
            if (paid || !safe) {
                EXPECT_EQ(text("CashAmount"), comma_sep(cash));
            }
            EXPECT_EQ(shown("SecurityDisclaimer"), paid) << "only a free response hides the fine print";
            outcomes.insert(safe);
        }
        EXPECT_EQ(outcomes.size(), 2u) << c.button << ": both outcomes within the seeds tried";
    }
}

TEST_F(Threats, RaidResponsesSaveOrLoseHalfOfOneItem) {
    std::set<bool> outcomes;
    for (uint64_t seed = 300; seed < 340 && outcomes.size() < 2; ++seed) {
        begin(seed);
        event([&] { arrange().inventory["Ditch Weed"] = 7; });
        attack_tomorrow("thug", 2500);
        press("HideButton");
        // An item without an entry in the inventory reads as 0 units.
        const auto units = state()["inventory"].value("Ditch Weed", int64_t{0});
        const bool safe = units == 7;
        EXPECT_EQ(text("ThreatMessage"),
                  safe ? "Can’t believe that actually worked. Your product arrived safely, happy selling!" : "You lost 4 Ditch Weed");
        // Of 7 units the raid takes 4 and leaves 3.
        if (!safe) {
            EXPECT_EQ(units, 3) << "the larger half of an odd count goes";
        }
        outcomes.insert(safe);
    }
    EXPECT_EQ(outcomes.size(), 2u);

    begin(341);
    event([&] { arrange().inventory["Ditch Weed"] = 7; });
    attack_tomorrow("thug", 10000);
    EXPECT_FALSE(tree("BribeButton")["disabled"].get<bool>()) << "exactly 10,000 covers Reroute Pro";
    press("BribeButton");
    // The price is gone whether or not the reroute works, so this holds for any seed. The success
    // text is checked only if this seed kept the product.
    EXPECT_EQ(state()["cash"], 0);
    if (state()["inventory"]["Ditch Weed"] == 7) {
        EXPECT_EQ(
            text("ThreatMessage"),
            "We’re awesome! Reroute Pro was successful, your product is safe. \n\nYou avoided losing 3 Ditch Weed to law enforcement." +
                THANKS);
    }

    // One dollar short of the price keeps the paid response disabled.
    begin(342);
    attack_tomorrow("thug", 9999);
    EXPECT_TRUE(tree("BribeButton")["disabled"].get<bool>());
    event([&] { arrange().cash = 10000; });
    // The command is run without demanding success, because here the refusal is the expected
    // answer.
    EXPECT_FALSE(run({{"cmd", "press"}, {"path", "ButtonTravel"}})["ok"].get<bool>()) << "no day starts while the threat waits";
    // The button is judged again against the current cash, so a player who reaches 10,000 while
    // the popup is open can pay.
    event([&] { threats().check_cash(); });
    EXPECT_FALSE(tree("BribeButton")["disabled"].get<bool>());
}
