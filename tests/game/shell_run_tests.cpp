// Whole runs from start-up to the end popup and back to the start menu, and the end popup's branches.
#include "game/accounts/PlayerData.h"
#include "game/market/BaseItem.h"
#include "game/market/BaseCity.h"
#include "game/market/CashOut.h"
#include "game/run/Global.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/market/BaseDistrict.h"
#include "game/shell/DebugTools.h"
#include "shell_support.h"

using platform::Json;
using testing_support::ShellFixture;

// Plays runs through the real buttons and sets only money, stock, prices or the day by hand where
// a test needs exact figures. Results are checked on the screen, in the game state and in the
// score file on disk.
class ShellRun : public ShellFixture {
protected:
    // Works for both kinds of start. Without a saved sign-in the login has to be skipped and its
    // notice closed first; with one the start menu is already up.
    void open_city() {
        if (shown("Login")) {
            press("ButtonSkipLogin");
            press("NoticePopup/CloseButton");
        }
        press("StartRunButton");
    }
    void set_money(int64_t cash, int64_t debt) {
        event([&] {
            arrange().cash = cash;
            arrange().debt = debt;
        });
    }
    std::string summary() { return text("LabelCashOutMessage"); }
    // Gives one entry per saved score, as the file keeps each on its own line. A file that does
    // not exist yet reads as no lines, so no separate check for it is needed.
    std::vector<std::string> score_lines() {
        std::ifstream in(data_dir / "saveld.json");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

// Plays eight complete runs, four seeds with and four without a saved sign-in, each in a data
// directory of its own so that counts and score lines start from nothing.
TEST_F(ShellRun, WholeRunsEndOnTheStartMenuWithAndWithoutASavedSignIn) {
    for (bool saved : {false, true}) {
        for (uint64_t seed : {11u, 12u, 13u, 14u}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (saved ? " with user.auth" : ""));
            data_dir.clear();
            if (saved) write_auth_file();
            start(seed);
            EXPECT_EQ(shown("Login"), !saved);
            open_city();
            play_to_last_day();
            EXPECT_EQ(state()["current_day"], 30);
            press("ButtonBar/ButtonFinish");
            EXPECT_TRUE(summary().starts_with("Your Assets: \n\n$"));
            EXPECT_FALSE(shown("VBoxPostGame"));
            press("CashOutConfirm");
            EXPECT_TRUE(shown("EndGamePopup"));
            EXPECT_TRUE(shown("VBoxEndRun"));
            // Once the cash-out is confirmed, back leaves the finished run instead of merely
            // showing the menu, so the player cannot return to it and continue.
            EXPECT_EQ(back_binding(), "Main/BaseCity._on_ExitRun_pressed");
            EXPECT_EQ(state()["connection_monitor"], "idle");
            // Read before leaving, because exiting resets the run and its score with it.
            const int64_t score = state()["final_score"].get<int64_t>();
            EXPECT_EQ(text("LineEditRunName"), "VelqPlayer");
            ok({{"cmd", "type"}, {"path", "LineEditRunName"}, {"text", "Seed" + std::to_string(seed)}});
            press("ButtonEndRun");
            EXPECT_TRUE(shown("VBoxPostGame"));
            EXPECT_FALSE(shown("SupportVelquor"));  // no interstitial loaded without an ad service
            EXPECT_FALSE(shown("VideoAd"));
            // The run is counted when End Run is pressed, before the player chooses how to leave.
            EXPECT_EQ(state()["player_data"]["runs_completed"], 1);
            press("ExitRun");
            EXPECT_TRUE(shown("StartMenu"));
            EXPECT_FALSE(shown("BaseCity"));
            EXPECT_EQ(text("StartRunButton"), "Start Run");
            EXPECT_FALSE(tree("RestartButton")["visible"].get<bool>());
            EXPECT_EQ(back_binding(), "Main/StartMenu._go_back");
            EXPECT_EQ(state()["current_day"], 1);
            EXPECT_EQ(state()["runner_name"], "Seed" + std::to_string(seed));
            // A seed may end in debt, and a score has to be above zero to be saved, so the
            // expected number of lines depends on how the run went.
            EXPECT_EQ(score_lines().size(), score > 0 ? 1u : 0u);
            driver.reset();
            std::filesystem::remove_all(data_dir);
        }
    }
}

// The total is cash minus debt: 1,000 less 1,234,567 gives -1,233,567. Exactly zero counts as a
// win. The debt line follows the cash in these cases, not the debt: it is missing with no cash and
// 40,679 owed, yet present with 50,000 and nothing owed.
TEST_F(ShellRun, SummaryAndEndTextsFollowCashDebtAndScore) {
    struct Case {
        int64_t cash, debt;
        const char* summary_tail;
        const char* title;
        const char* message;
        bool has_debt_line;
    };
    const Case cases[] = {
        {0, 40679, "\nCash Out total: -$40,679", "OH DAMMIT", "You failed to pay back your loan shark and owe a debt of -$40,679", false},
        {50000, 0, "\nCash Out total: $50,000", "Let's Go!!!",
         "Great job, you lil’ hot tamale! You’ve paid off your loan and earned $50,000", true},
        {40679, 40679, "\nCash Out total: $0", "Let's Go!!!", "Great job, you lil’ hot tamale! You’ve paid off your loan and earned $0",
         true},
        {1000, 1234567, "\nCash Out total: -$1,233,567", "OH DAMMIT",
         "You failed to pay back your loan shark and owe a debt of -$1,233,567", true},
    };
    start(21);
    open_city();
    play_to_last_day();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::to_string(c.cash));
        set_money(c.cash, c.debt);
        press("ButtonBar/ButtonFinish");
        const std::string s = summary();
        EXPECT_TRUE(s.ends_with(c.summary_tail)) << s;
        EXPECT_EQ(s.find("of Debt remaining") != std::string::npos, c.has_debt_line) << s;
        EXPECT_EQ(state()["final_debt"], c.debt);
        // Cancel must leave the run playable: the popup and the dimming go, the buttons work
        // again, and the summary can be opened a second time for the same case.
        press("CashOutCancel");
        EXPECT_FALSE(shown("CashOutPopup"));
        EXPECT_FALSE(shown("BaseCity/FadePanel"));
        EXPECT_FALSE(tree("ButtonBar/ButtonTravel")["disabled"].get<bool>());
        press("ButtonBar/ButtonFinish");
        press("CashOutConfirm");
        EXPECT_EQ(text("LabelEndTitle"), c.title);
        EXPECT_EQ(text("LabelEndMessage"), c.message);
        EXPECT_EQ(text("SupportVelquor"), "You can help keep Velquor running by viewing a brief ad");
        press("ButtonEndRun");
        press("ButtonReplay");
        // A replay is a new run on the same screen, with the city's back handler.
        EXPECT_EQ(state()["current_day"], 1);
        EXPECT_EQ(back_binding(), "Main/BaseCity._go_back");
        EXPECT_FALSE(shown("BaseCity/FadePanel"));
        // The next case needs the finish button, which appears on the last day, so the replayed
        // run is played through again.
        play_to_last_day();
    }
    // Only the positive score (50,000) entered the local list.
    ASSERT_EQ(score_lines().size(), 1u);
    EXPECT_NE(score_lines()[0].find("\"score_value\":50000"), std::string::npos);
}

// Stock left at the end is sold into the score at today's price. Debt is zero, so the score is
// 100,000 plus ten times the row's price.
TEST_F(ShellRun, StockIsListedAndCountsTowardsTheScore) {
    start(22);
    open_city();
    play_to_last_day();
    auto& row = node<game::BaseItem>("ItemContainer/DitchWeed");
    event([&] {
        arrange().cash = 100000;
        arrange().debt = 0;
        arrange().inventory[row.item_name] = 10;
    });
    press("ButtonBar/ButtonFinish");
    const std::string expected_line = "10 " + row.item_name + "\n";
    EXPECT_NE(summary().find("$100,000 Cash\n\n" + expected_line), std::string::npos) << summary();
    EXPECT_EQ(state()["final_score"], 100000 + 10 * row.current_price());
}

// Back while the name is being asked abandons the result. The 90,000 in cash and no debt would
// make a score worth saving, so the empty list comes from the exit and not from a low score.
TEST_F(ShellRun, BackDuringTheNamingExitsWithoutARowOrACount) {
    start(23);
    open_city();
    play_to_last_day();
    set_money(90000, 0);
    press("ButtonBar/ButtonFinish");
    press("CashOutConfirm");
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("StartMenu"));
    EXPECT_FALSE(shown("EndGamePopup"));
    EXPECT_EQ(state()["player_data"]["runs_completed"], 0);
    EXPECT_TRUE(score_lines().empty());
}

// The feedback page covers the city without changing the scene name. Closing it finishes the exit,
// so the menu offers Start Run and not Continue.
TEST_F(ShellRun, FeedbackFromTheEndPopupThenCloseGivesAFreshStartMenu) {
    start(24);
    open_city();
    play_to_last_day();
    press("ButtonBar/ButtonFinish");
    press("CashOutConfirm");
    press("ButtonEndRun");
    press("ExitRunFeedback");
    EXPECT_TRUE(shown("FeedbackPage"));
    EXPECT_FALSE(shown("BaseCity"));
    EXPECT_EQ(scene(), "BaseCity");  // left unchanged until the page closes
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("StartMenu"));
    EXPECT_EQ(text("StartRunButton"), "Start Run");
    EXPECT_EQ(scene(), "StartMenu");
}

// With no debt the score equals the cash. The second run ties the best and the third falls below
// it, so 70,000 stands while all three runs are counted.
TEST_F(ShellRun, AHigherScoreRaisesTheProfileBestButAnEqualOneDoesNot) {
    start(25);
    open_city();
    for (int64_t cash : {70000, 70000, 30000}) {
        play_to_last_day();
        set_money(cash, 0);
        press("ButtonBar/ButtonFinish");
        press("CashOutConfirm");
        press("ButtonEndRun");
        press("ButtonReplay");
    }
    EXPECT_EQ(state()["player_data"]["highest_score"], 70000);
    EXPECT_EQ(state()["player_data"]["runs_completed"], 3);
}

TEST_F(ShellRun, TheEndOfARunKeepsItsScoreAndOffersOnlyAnAdThatCanBeShown) {
    start(15);
    open_city();
    set_money(90000, 0);
    play_to_last_day();
    press("ButtonBar/ButtonFinish");
    press("CashOutConfirm");
    // No advertising service here: neither the plea nor the button, before End Run or after.
    EXPECT_FALSE(shown("SupportVelquor"));
    EXPECT_FALSE(shown("VideoAd"));
    ok({{"cmd", "type"}, {"path", "LineEditRunName"}, {"text", "Keeper"}});
    // Nothing may be saved before End Run; otherwise the line found afterwards would not show that
    // the handler wrote it.
    ASSERT_TRUE(score_lines().empty());
    // The handler alone, without the calls it may queue: the row must already be in the file.
    node<game::BaseCity>("Main/BaseCity").cash_out().end_run();
    const auto lines = score_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"user_name\":\"Keeper\""), std::string::npos);
    // Runs whatever the handler queued. A save repeated there would add a second line and break
    // the comparison.
    game().tree().flush();
    EXPECT_EQ(score_lines(), lines) << "and only once";
    EXPECT_FALSE(shown("SupportVelquor"));
    EXPECT_FALSE(shown("VideoAd"));
}

namespace {

// One fault of a run, as a player meets it, and what the sound game does instead.
struct RunCase {
    const char* what;
    std::function<void()> play;
    std::function<void()> check;
};

}  // namespace

// Each case gets a fresh device and the same seed, so none depends on what an earlier one left
// behind and the market starts the same for all.
TEST_F(ShellRun, NoResultIsLostOrWrongAfterRebuildsRestartsAndStaleButtons) {
    // Starts and ends in the city with the same run. Answering Yes to creating an account rebuilds
    // the screens at the login, from where the way back leads through the start menu.
    auto rebuild = [&] {
        press("ButtonMenu");
        press("LeaderboardsButton");
        press("ButtonLBCreate");
        press("ButtonYes");
        press("ButtonSkipLogin");
        press("NoticePopup/CloseButton");
        press("StartRunButton");
    };
    // Buys through the row's own panel, so the row and its slider go through the same changes as
    // under a player's finger.
    auto buy = [&](const std::string& row, int64_t units) {
        press(row + "/Button");
        press(row + "/ButtonBuy");
        ok({{"cmd", "slide"}, {"path", row + "/QuantitySlider"}, {"value", units}});
        press(row + "/ButtonConfirm");
    };
    // Filled by a case's play step just before the rebuild and read by its check step, which
    // compares the run on either side of it.
    Json before;
    const RunCase cases[] = {
        {"Create an account, Yes: the rows show the stock and today's prices",
         [&] {
             buy("DitchWeed", 10);
             before = state();
             rebuild();
         },
         [&] {
             const Json now = state();
             EXPECT_EQ(now["inventory"], before["inventory"]);
             EXPECT_EQ(now["item_prices"], before["item_prices"]) << "no second draw of the day's market";
             EXPECT_EQ(now["cash"], before["cash"]);
             EXPECT_EQ(text("DitchWeed/HBoxItemInfo/Quantity"), "10");
             press("DitchWeed/Button");
             // An enabled Sell button shows that the new row knows of the 10 units, and does not
             // just print the number.
             EXPECT_FALSE(tree("DitchWeed/ButtonSell")["disabled"].get<bool>());
         }},
        {"Create an account, Yes: the district's level and the last day stand",
         [&] {
             set_money(30000, 5000);
             buy("Blotter", 1);  // net value past the first threshold: the window slides
             clear_day_popups();
             // The day is set directly, so the rebuilt city has to work out from the run's state
             // that it is the last day, without having lived through the change.
             event([&] { arrange().current_day = 30; });
             before = state();
             rebuild();
         },
         [&] {
             // Confirms that the level had risen before the rebuild; without that, the next check
             // could not tell a kept level from one that never moved.
             EXPECT_EQ(before["item_level"], 1);
             EXPECT_EQ(state()["item_level"], 1);
             auto* d = district_panel();
             // At level 1 the window of visible rows has moved down by one: row 0 has left it, and
             // the row whose index equals the window's size has come in.
             EXPECT_FALSE(d->row(0)->is_visible_in_tree());
             EXPECT_TRUE(d->row(d->num_of_visible_items)->is_visible_in_tree());
             EXPECT_TRUE(shown("ButtonBar/ButtonFinish"));
             EXPECT_FALSE(shown("ButtonBar/ButtonTravel"));
         }},
        {"a summary left open on the last day does not survive Restart",
         [&] {
             play_to_last_day();
             press("ButtonBar/ButtonFinish");
             // Back goes to the menu while the summary is still open, which is how a popup from
             // the old run could reach the new one.
             ok({{"cmd", "back"}});
             press("RestartButton");
         },
         [&] {
             EXPECT_EQ(state()["current_day"], 1);
             EXPECT_FALSE(shown("CashOutPopup"));
             EXPECT_FALSE(shown("Main/BaseCity/FadePanel"));
             // A leftover modal would swallow the input of the new run even if nothing of it could
             // be seen.
             EXPECT_EQ(game().tree().top_modal(), nullptr);
             EXPECT_EQ(state()["player_data"]["runs_completed"], 0);
             EXPECT_TRUE(pressable("ButtonBar/ButtonTravel"));
         }},
        {"an attack begun and a receipt queued on the last day stay in that run",
         [&] {
             play_to_last_day();
             event([&] {
                 node<game::ThreatHandler>("BaseCity/ThreatPopup").start_attack("hacker");
                 auto message = std::make_unique<game::BaseMessage>();
                 message->set_body("12 Ditch Weed have been auto-sold");
                 node<game::MessagePanel>("BaseCity/MessagePanel").queue_message(message);
             });
             press("ButtonBar/ButtonMenu");
             press("RestartButton");
             // Travelling to day 2 gives anything carried over from the old run a day change in
             // which to show up.
             press("ButtonBar/ButtonTravel");
             press("TravelPopup/TravelGrid/TravelButton1");
         },
         [&] {
             EXPECT_EQ(state()["under_attack"], false);
             EXPECT_FALSE(shown("ThreatPopup"));
             const Json inbox = tree("MessagesVBox");
             // The text sits in the children of each message. Children without a text entry count
             // as an empty string, so they pass without raising an error.
             for (const auto& m : inbox["children"])
                 for (const auto& c : m["children"]) EXPECT_EQ(c.value("text", std::string{}).find("auto-sold"), std::string::npos);
         }},
        {"paying the shark with a row open settles its Buy button",
         [&] {
             // Before paying, 5,100 covers a unit at 500. Paying the 5,000 leaves 100, so the open
             // row has to disable Buy by itself, without being closed and opened again.
             set_money(5100, 5000);
             event([&] { arrange().item_prices["Ditch Weed"] = 500; });
             press("DitchWeed/Button");
             ASSERT_FALSE(tree("DitchWeed/ButtonBuy")["disabled"].get<bool>());
             press("ButtonBar/ButtonShark");
             press("SharkPanel/PayLoan");
             press("SharkPanel/SharkCloseButton");
         },
         [&] {
             EXPECT_EQ(state()["cash"], 100);
             EXPECT_TRUE(tree("DitchWeed/ButtonBuy")["disabled"].get<bool>());
         }},
        {"Confirm with cash that has gone says why and buys nothing",
         [&] {
             event([&] { arrange().item_prices["Ditch Weed"] = 100; });
             press("DitchWeed/Button");
             press("DitchWeed/ButtonBuy");
             ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 5}});
             // The cash drops after the amount was chosen, so the slider still stands at 5 units
             // costing 500 while 250 is left. Confirm must check again and not rely on the
             // slider's earlier limit.
             event([&] { arrange().cash = 250; });
             log();
             press("DitchWeed/ButtonConfirm");
         },
         [&] {
             EXPECT_EQ(state()["inventory"], Json::object());
             EXPECT_TRUE(shown("DitchWeed/PurchasePanel"));
             EXPECT_EQ(text("DitchWeed/PurchaseWarning"), "5 Ditch Weed cost $500; you have $250.");
             const auto lines = log();
             EXPECT_NE(std::find(lines.begin(), lines.end(), "Nothing was bought: 5 Ditch Weed cost $500; you have $250."), lines.end());
             // 250 at 100 a unit buys 2, so the slider's limit has been worked out anew from the
             // current cash.
             EXPECT_EQ(tree("DitchWeed/QuantitySlider")["max"], 2) << "the panel is settled again";
         }},
        {"the open buy panel's debt follows the day's interest",
         [&] {
             press("DitchWeed/Button");
             press("DitchWeed/ButtonBuy");
             node<game::DebugTools>("Main/DebugTools").set_enabled(true);
             // The key advances the day while the panel stays open, so its debt figure must move
             // from 5,000 to 5,375 without the panel being reopened.
             ok({{"cmd", "key"}, {"key", "N"}});
         },
         [&] {
             EXPECT_EQ(state()["debt"], 5375);
             EXPECT_EQ(text("DitchWeed/Item_Debt_Amount"), "5,375");
         }},
    };
    uint64_t seed = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old game goes first, then its files, then the remembered path, so that the next
        // start sets up a device of its own.
        driver.reset();
        std::filesystem::remove_all(data_dir);
        data_dir.clear();
        start(seed);
        open_city();
        c.play();
        c.check();
    }
}
