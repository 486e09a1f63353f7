// The balance simulator: its numbers, its histogram, and runs that do not depend on how they are spread
// over threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Bots.h"
#include "RunLog.h"
#include "Stats.h"

namespace {

sim::Outcome finished(int64_t score, int paid_day = 0) {
    sim::Outcome o;
    o.finished = true;
    o.score = score;
    o.debt_paid_day = paid_day;
    return o;
}

TEST(SimStats, TheSummaryCountsOnlyFinishedRunsForScoresAndEveryRunForTheDebt) {
    std::vector<sim::Outcome> runs = {finished(-300), finished(100, 4), finished(0), finished(50, 9), finished(1000, 2), finished(7, 3)};
    runs.push_back({});  // stopped early: no score, and its debt unpaid
    const auto s = sim::summarize(runs);
    EXPECT_EQ(s.runs, 7u);
    EXPECT_EQ(s.finished, 6u);
    EXPECT_EQ(s.min, -300);
    EXPECT_EQ(s.q1, 0);  // nearest rank: sorted -300 0 7 50 100 1000
    EXPECT_EQ(s.median, 7);
    EXPECT_EQ(s.q3, 100);
    EXPECT_EQ(s.max, 1000);
    EXPECT_DOUBLE_EQ(s.share_above_zero, 4.0 / 6.0);
    EXPECT_DOUBLE_EQ(s.share_paid, 4.0 / 7.0);
    EXPECT_EQ(s.median_paid_day, 3);  // of 2 3 4 9
    EXPECT_NE(sim::format_summary(s).find("1 did not finish"), std::string::npos);
    EXPECT_NE(sim::format_summary(s).find("-$300"), std::string::npos);
}

TEST(SimStats, TheHistogramHoldsEveryFinishedRunInBinsFromTheLowestToTheHighestScore) {
    std::vector<sim::Outcome> runs;
    for (int64_t v : {-40000, -38000, -5, 0, 3, 900, 12000, 5000000, 37000000}) runs.push_back(finished(v));
    const auto bins = sim::histogram(runs, 12);
    ASSERT_EQ(bins.size(), 12u);
    size_t total = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        total += bins[i].count;
        EXPECT_LT(bins[i].low, bins[i].high);
        if (i > 0) {
            EXPECT_EQ(bins[i].low, bins[i - 1].high);
        }
    }
    EXPECT_EQ(total, runs.size());
    EXPECT_LE(bins.front().low, -40000);
    EXPECT_GT(bins.back().high, 37000000);
    EXPECT_EQ(sim::histogram(std::vector<sim::Outcome>(3, finished(5)), 12).size(), 1u);  // one score: one bin
    const std::string csv = sim::histogram_csv(bins);
    EXPECT_EQ(csv.rfind("low,high,runs\n", 0), 0u);
    const std::string svg = sim::histogram_svg(bins, "a <title> & more");
    EXPECT_NE(svg.find("a &lt;title> &amp; more"), std::string::npos);
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 12, true);
}

TEST(SimBots, TheTravellerNeverTradesAndEveryOtherBotFinishesItsRuns) {
    auto loaded = game::load_embedded_content();
    ASSERT_TRUE(loaded.content);
    headless::ScratchDataDir dir;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        // Never trading, the traveller ends with the starting cash less 29 days of interest on the loan,
        // and less whatever hackers took.
        const auto travel = sim::play_run(seed, "travel", *loaded.content, dir.path());
        ASSERT_TRUE(travel.finished) << travel.stuck;
        EXPECT_LE(travel.score, 2500 - 40679);
        EXPECT_EQ(travel.debt_paid_day, 0);
        for (const std::string& bot : sim::bot_names()) {
            const auto o = sim::play_run(seed, bot, *loaded.content, dir.path());
            EXPECT_TRUE(o.finished) << bot << " seed " << seed << " stopped on day " << o.stuck_day << ": " << o.stuck;
        }
    }
    EXPECT_FALSE(sim::make_bot("oracle"));
}

std::string run_sim(const std::string& args, const std::filesystem::path& out) {
    const std::string command = std::string(VELQUOR_SIM) + " " + args + " > " + out.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything but the first line (the command) and the timing: the distribution itself.
std::string distribution(const std::string& report) {
    std::istringstream in(report);
    std::string line, kept;
    std::getline(in, line);
    while (std::getline(in, line))
        if (line.rfind("time", 0) != 0 && line.rfind("histogram", 0) != 0) kept += line + "\n";
    return kept;
}

TEST(SimCommand, RunsAreTheSameOnOneThreadOrManyAndTheHistogramIsWritten) {
    headless::ScratchDataDir dir;
    const auto one = run_sim("--runs 24 --bot greedy --seed 11 --threads 1 --histogram " + (dir.path() / "h.csv").string(), dir.path() / "one");
    const auto three = run_sim("--runs 24 --bot greedy --seed 11 --threads 3 --histogram " + (dir.path() / "h.svg").string(), dir.path() / "three");
    EXPECT_EQ(distribution(one), distribution(three));
    EXPECT_NE(one.find("median day debt paid"), std::string::npos) << one;
    std::ifstream csv(dir.path() / "h.csv");
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header, "low,high,runs");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "h.svg"));
    const auto other = run_sim("--runs 24 --bot greedy --seed 12 --threads 1 --histogram " + (dir.path() / "h.csv").string(), dir.path() / "other");
    EXPECT_NE(distribution(one), distribution(other));
    EXPECT_NE(std::system((std::string(VELQUOR_SIM) + " --bot oracle > /dev/null 2>&1").c_str()), 0);
}

// The logged run is not one of the runs counted (those start as the daily challenge does): the report
// gives its own score, and it is the score the log replays to.
TEST(SimCommand, TheLoggedRunsScoreIsTheOneItsLogReplaysTo) {
    headless::ScratchDataDir dir;
    const auto log = dir.path() / "run.log";
    const auto report = run_sim("--runs 1 --bot planner --seed 42 --threads 1 --log " + log.string() + " --histogram " +
                                    (dir.path() / "h.csv").string(),
                                dir.path() / "report");
    const auto at = report.find("logged run");
    ASSERT_NE(at, std::string::npos) << report;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const auto replayed = headless::replay(text.str(), *game::load_embedded_content().content);
    ASSERT_TRUE(replayed.ok) << replayed.error;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    EXPECT_NE(line.find(" " + sim::money(replayed.score()) + ", "), std::string::npos) << line;
}

}  // namespace

namespace {

// velquor-sim plays its runs one after another in one game per thread. A run must come out the same
// whichever runs that game played before it, for every bot, including runs that stopped at a popup.
TEST(SimRunPlayer, ARunInAGameThatPlayedOthersEndsAsInAFreshGame) {
    static const game::Content content = *game::load_embedded_content().content;
    for (const std::string& bot : sim::bot_names()) {
        headless::ScratchDataDir shared;
        sim::RunPlayer reused(content, shared.path());
        for (uint64_t seed = 40; seed < 46; ++seed) {
            const sim::Outcome again = reused.play(seed, bot);
            headless::ScratchDataDir own;
            sim::RunPlayer fresh(content, own.path());
            const sim::Outcome first = fresh.play(seed, bot);
            EXPECT_EQ(again.finished, first.finished) << bot << " seed " << seed;
            EXPECT_EQ(again.score, first.score) << bot << " seed " << seed;
            EXPECT_EQ(again.debt_paid_day, first.debt_paid_day) << bot << " seed " << seed;
            EXPECT_EQ(again.stuck_day, first.stuck_day) << bot << " seed " << seed;
        }
    }
}

}  // namespace
