// The daily challenge in process: the game records a daily run as the browser plays it, and the checker
// plays each log again to the game's own score, refusing what no honest run of the day could be.
#include <filesystem>
#include <gtest/gtest.h>

#include "Bots.h"
#include "DailyCheck.h"
#include "Driver.h"
#include "RunLog.h"
#include "game/accounts/DailyChallenge.h"
#include "game/run/Global.h"

namespace {

using platform::Json;

const game::Content& content() {
    static const game::Content c = *game::load_embedded_content().content;
    return c;
}

TEST(DailyDays, DaysInUtcAndTheirSeeds) {
    EXPECT_EQ(game::utc_day(0), "1970-01-01");
    EXPECT_EQ(game::utc_day(1798761599), "2026-12-31");  // the last second of the day
    EXPECT_EQ(game::utc_day(1798761600), "2027-01-01");
    EXPECT_EQ(game::utc_day(-1), "1969-12-31");
    EXPECT_EQ(game::previous_day("2027-01-01"), "2026-12-31");
    EXPECT_EQ(game::previous_day("2028-03-01"), "2028-02-29");
    for (const char* bad : {"2026-02-30", "2026-13-01", "26-12-30", "2026-12-3x", "1999-12-31", "2026-12-30 "})
        EXPECT_FALSE(game::is_day(bad)) << bad;
    EXPECT_TRUE(game::is_day("2028-02-29"));
    // Every player's seed for a day is the same number, and the next day's is another.
    EXPECT_EQ(game::daily_seed("2026-12-30"), game::daily_seed(std::string("2026-12-") + "30"));
    EXPECT_NE(game::daily_seed("2026-12-30"), game::daily_seed("2026-12-31"));
}

TEST(DailyCheck, EveryBotsRecordedRunPlaysAgainToItsScore) {
    for (const char* day : {"2026-12-30", "2027-01-01"}) {
        for (const std::string& bot : sim::bot_names()) {
            headless::ScratchDataDir dir;
            std::string log;
            auto out = sim::play_daily(day, bot, content(), dir.path(), &log);
            ASSERT_TRUE(out.finished) << bot << " " << day << ": " << out.stuck;
            auto verdict = verify::check_daily(day, log, content());
            EXPECT_TRUE(verdict.ok) << bot << " " << day << ": " << verdict.error;
            EXPECT_EQ(verdict.score, out.score) << bot << " " << day;
            // And as velquor-headless --replay plays any log, from the start of that day's run.
            auto replayed = headless::replay(log, content());
            EXPECT_TRUE(replayed.ok) << bot << " " << day << ": " << replayed.error;
            EXPECT_EQ(replayed.score(), out.score) << bot << " " << day;
        }
    }
    // The day decides the run: the same bot scores differently on other days.
    headless::ScratchDataDir a, b;
    EXPECT_NE(sim::play_daily("2026-12-30", "greedy", content(), a.path(), nullptr).score,
              sim::play_daily("2026-12-31", "greedy", content(), b.path(), nullptr).score);
}

// As a player in the browser: a normal run first, the menus, a daily run left for the menu and continued.
// Only the daily run's own inputs are in its log, and the checker, starting fresh, gets the same score.
TEST(DailyCheck, ARunPlayedAfterOtherRunsAndMenusIsRecordedAsTheCheckerPlaysIt) {
    headless::ScratchDataDir dir;
    headless::Options options;
    options.seed = 99;
    options.data_dir = dir.path();
    options.offline = true;
    options.network_wait = 0;
    options.read_environment = false;
    headless::Driver driver(options, content());
    driver.game().daily().set_today("2026-12-30");
    auto press = [&](const std::string& path) {
        Json answer = driver.handle(Json{{"cmd", "press"}, {"path", path}});
        ASSERT_TRUE(answer.value("ok", false)) << path << ": " << answer.dump();
    };
    for (const char* p : {"ButtonSkipLogin", "NoticePopup/CloseButton", "StartRunButton"}) press(p);
    // Some days of a normal run: the inbox's schedules and the threats move on.
    for (int i = 0; i < 6; ++i) {
        press("ButtonTravel");
        press("TravelButton2");
        driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/HideButton"}});
        driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/ThreatCloseButton"}});
    }
    auto kept = [&] {
        driver.game().services().data_dir.wait_for_writes();
        return std::filesystem::exists(dir.path() / "run.json");
    };
    EXPECT_TRUE(kept()) << "the normal run is kept";
    for (const char* p : {"ButtonMenu", "OptionsButton"}) press(p);
    driver.handle(Json{{"cmd", "back"}});
    press("DailyButton");
    const auto& run = driver.game().global();
    EXPECT_EQ(run.current_day(), 1);
    EXPECT_TRUE(driver.game().daily().active());
    // A slide past the slider's end buys what the slider allows, and the log says so: the server refuses
    // a value no slider could take.
    const std::string row = "Main/BaseCity/BaseDistrict/ItemScroll/ItemContainer/DitchWeed/";
    press(row + "Button");
    press(row + "HBoxBuySell/ButtonBuy");
    ASSERT_TRUE(driver.handle(Json{{"cmd", "slide"}, {"path", row + "PurchasePanel/QuantitySlider"}, {"value", 1e6}}).value("ok", false));
    press(row + "PurchasePanel/HBoxButtons/ButtonConfirm");
    for (int day = 1; day < run.total_days(); ++day) {
        press("ButtonTravel");
        press("TravelButton" + std::to_string(1 + day % 3));
        if (day == 10) {
            EXPECT_FALSE(kept()) << "a daily run is not kept: its record is the server's";
            press("ButtonMenu");
            press("StartRunButton");  // Continue
            // A key nothing takes, and the developer's Escape, which is the back action.
            driver.handle(Json{{"cmd", "key"}, {"key", "x"}});
            driver.handle(Json{{"cmd", "key"}, {"key", "Escape"}});
            if (!run.finished() && !driver.handle(Json{{"cmd", "tree"}, {"path", "BaseCity"}})["tree"].value("shown", false))
                press("StartRunButton");
        }
        if (driver.handle(Json{{"cmd", "press"}, {"path", "AutoSellPopup/CloseAutosSellButton"}}).value("ok", false)) continue;
        if (driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/ThreatCloseButton"}}).value("ok", false)) continue;
        driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/HideButton"}});
        driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/DIYButton"}});
        driver.handle(Json{{"cmd", "press"}, {"path", "ThreatPopup/ThreatCloseButton"}});
    }
    press("ButtonFinish");
    press("CashOutConfirm");
    ASSERT_TRUE(run.finished());
    EXPECT_FALSE(driver.game().daily().active());
    const std::string log = driver.game().daily().log_text();
    EXPECT_EQ(log.find("StartRunButton"), std::string::npos) << "the menu's inputs are not the run's";
    EXPECT_EQ(log.find("ButtonMenu"), std::string::npos);
    EXPECT_EQ(log.find("\"key\""), std::string::npos) << "keys nothing took, and Escape as back";
    EXPECT_EQ(log.find("OptionsButton"), std::string::npos);
    EXPECT_EQ(log.find("1000000"), std::string::npos) << "the slide as the slider took it";
    auto verdict = verify::check_daily("2026-12-30", log, content());
    ASSERT_TRUE(verdict.ok) << verdict.error << "\n" << log;
    EXPECT_EQ(verdict.score, run.final_score());
    // The streak counts the day once, and the next run is the game's own again, not the day's.
    EXPECT_EQ(driver.game().daily().streak(), 1);
    EXPECT_TRUE(driver.game().daily().played_today());
}

TEST(DailyCheck, HostileLogsAreBoundedInSizeCommandsAndTime) {
    headless::ScratchDataDir dir;
    std::string log;
    ASSERT_TRUE(sim::play_daily("2026-12-30", "greedy", content(), dir.path(), &log).finished);
    struct Case {
        const char* name;
        verify::DailyLimits limits;
        const char* error;
    } cases[] = {
        {"bytes", {.max_bytes = 1000}, "longer than 1000 bytes"},
        {"commands", {.max_commands = 50}, "more than 50 commands"},
        {"time", {.max_cpu_seconds = -1.0}, "took too long"},
    };
    for (const auto& c : cases) {
        auto verdict = verify::check_daily("2026-12-30", log, content(), c.limits);
        EXPECT_FALSE(verdict.ok) << c.name;
        EXPECT_NE(verdict.error.find(c.error), std::string::npos) << c.name << ": " << verdict.error;
    }
    // A log that never ends its run costs the most a run can: every command refused or the end missing.
    std::string endless = headless::run_log_header(game::daily_seed("2026-12-30"));
    endless.insert(endless.size() - 1, ",\"daily\":\"2026-12-30\"");
    endless += "\n";
    for (int i = 0; i < 20000; ++i) endless += "{\"cmd\":\"back\"}\n";
    auto verdict = verify::check_daily("2026-12-30", endless, content());
    EXPECT_FALSE(verdict.ok);
}

}  // namespace
