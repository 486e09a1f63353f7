// A run is its seed and its inputs: logs recorded while bots play replay to the same end, and any change
// to a log shows in the result.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "Bots.h"
#include "RunLog.h"

namespace {

using platform::Json;

// The log is the header line followed by one JSON command per line, the form headless::replay()
// takes.
struct Recorded {
    sim::Outcome outcome;
    Json end_state;
    std::string log;
};

game::Content content() {
    auto loaded = game::load_embedded_content();
    EXPECT_TRUE(loaded.content) << loaded.error;
    return std::move(*loaded.content);
}

Recorded record(uint64_t seed, const std::string& bot) {
    Recorded r;
    headless::ScratchDataDir dir;
    r.log = headless::run_log_header(seed) + "\n";
    r.outcome = sim::play_run(
        seed, bot, content(), dir.path(), [&](const Json& command) { r.log += command.dump() + "\n"; }, &r.end_state);
    return r;
}

// Undoes join(): the line breaks are dropped, and one at the very end adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(Replay, EveryBotsSeededRunsReplayToTheRecordedStateAndScore) {
    int replayed = 0;
    for (const std::string& bot : sim::bot_names())
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            const Recorded r = record(seed * 7919, bot);
            ASSERT_TRUE(r.outcome.finished) << bot << " seed " << r.outcome.seed << ": " << r.outcome.stuck;
            // The replay gets only the log and fresh content, nothing of the bot or its directory,
            // so an equal end must come from the seed and the inputs.
            const auto result = headless::replay(r.log, content());
            ASSERT_TRUE(result.ok) << bot << " seed " << r.outcome.seed << ": " << result.error;
            // Comparing whole vectors also checks that exactly one run was scored.
            EXPECT_EQ(result.scores, std::vector<int64_t>{r.outcome.score}) << bot << " seed " << r.outcome.seed;
            EXPECT_EQ(result.state, r.end_state) << bot << " seed " << r.outcome.seed;
            ++replayed;
        }
    // Eight seeds for each of five bots; a new bot changes this number.
    EXPECT_EQ(replayed, 40);
}

// Each change must make the replay end elsewhere or refuse the log; none may pass unnoticed. (Which city
// a bot travels to is not among them: every city has the same market, and the name shows only on screen.)
TEST(Replay, AChangedLogChangesTheResult) {
    const Recorded r = record(42, "greedy");
    // The unchanged log has to replay first, or every changed one would count as different for the
    // wrong reason.
    const auto original = headless::replay(r.log, content());
    ASSERT_TRUE(original.ok) << original.error;
    const auto lines = lines_of(r.log);
    // Starts at 1 to pass over the header. When nothing matches, the test is marked as failed and
    // 0 is returned, which is still a valid index for the edits below.
    auto first = [&](const std::string& needle) {
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) return i;
        ADD_FAILURE() << "no line with " << needle;
        return size_t{0};
    };
    // Changes one line's JSON in a copy of the log, so the edits do not build on each other.
    auto edit = [&](size_t i, const std::function<void(Json&)>& change) {
        auto copy = lines;
        Json j = Json::parse(copy[i]);
        change(j);
        copy[i] = j.dump();
        return join(copy);
    };
    auto without = [&](size_t i) {
        auto copy = lines;
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
        return join(copy);
    };
    // Each is the first line of its kind, and so the earliest point where the run can part from
    // the recorded one.
    const size_t slide = first("\"slide\""), travel = first("TravelButton"), buy = first("ButtonBuy"), pay = first("PayLoan");
    const std::pair<const char*, std::string> changes[] = {
        {"another seed", edit(0, [](Json& h) { h["seed"] = h["seed"].get<uint64_t>() + 1; })},
        {"one unit fewer", edit(slide, [](Json& c) { c["value"] = c["value"].get<int64_t>() - 1; })},
        {"the shark left unpaid", without(pay)},
        {"a day skipped", without(travel)},
        {"a purchase left out", without(buy)},
        {"the last line left out", without(lines.size() - 1)},
    };
    for (const auto& [what, log] : changes) {
        const auto changed = headless::replay(log, content());
        // A refused log counts as different; only a replay that succeeds with equal scores and an
        // equal state fails the test.
        const bool same = changed.ok && changed.scores == original.scores && changed.state == original.state;
        EXPECT_FALSE(same) << what << " replayed to the same end";
    }
}

TEST(Replay, LogsThatAreNotRunsAreRefusedWithTheLine) {
    const std::string header = headless::run_log_header(5) + "\n";
    const std::string start = header + "{\"cmd\":\"press\",\"path\":\"ButtonSkipLogin\"}\n";
    headless::ReplayLimits small;
    small.max_commands = 3;
    small.max_virtual_seconds = 60;
    const struct {
        const char* what;
        std::string log;
        const char* error;
    } cases[] = {
        {"empty", "", "empty"},
        {"no header", "{\"cmd\":\"back\"}\n", "line 1: not a run log"},
        {"a newer version", "{\"log\":\"velquor-run\",\"version\":2,\"seed\":1}\n", "unknown log version"},
        {"a negative seed", "{\"log\":\"velquor-run\",\"version\":1,\"seed\":-1}\n", "\"seed\""},
        {"not JSON", start + "{\"cmd\":\n", "line 3: not a JSON object"},
        {"a read, not an input", start + "{\"cmd\":\"state\"}\n", "line 3: not an input command"},
        {"a refused press", start + "{\"cmd\":\"press\",\"path\":\"TravelButton1\"}\n", "line 3: refused: "},
        {"too many commands", header + "{\"cmd\":\"back\"}\n{\"cmd\":\"back\"}\n{\"cmd\":\"back\"}\n{\"cmd\":\"back\"}\n",
         "more than 3 commands"},
        {"waits past the bound", header + "{\"cmd\":\"wait\",\"seconds\":50}\n{\"cmd\":\"wait\",\"seconds\":50}\n", "line 3: the waits add up"},
        {"input after quit", header + "{\"cmd\":\"quit\"}\n{\"cmd\":\"back\"}\n", "line 3: a command after quit"},
    };
    for (const auto& c : cases) {
        // Every case runs under the small limits, so a case meant to fail for another reason must
        // stay within them.
        const auto result = headless::replay(c.log, content(), small);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
        EXPECT_FALSE(result.to_json().value("ok", true)) << c.what;
    }
    // Repeats a short command until the log is just over the byte limit.
    std::string big = header;
    while (big.size() <= small.max_bytes) big += "{\"cmd\":\"back\"}\n";
    // The command limit is lifted out of the way, so that the length is what gets the log refused.
    small.max_commands = 1u << 30;
    EXPECT_NE(headless::replay(big, content(), small).error.find("longer than"), std::string::npos);
}

// The driver's own recorder, fed the golden run's commands (reads and all), logs what a replay needs.
TEST(Replay, TheDriversRecordOfTheGoldenRunReplaysToItsEnd) {
    std::ifstream in(std::string(VELQUOR_GOLDEN_DIR) + "/run-seed-7.transcript");
    ASSERT_TRUE(in);
    std::string log = headless::run_log_header(7) + "\n";
    size_t reads = 0, inputs = 0;
    headless::ScratchDataDir dir;
    headless::Options options;
    options.seed = 7;
    options.offline = true;
    options.data_dir = dir.path();
    // Called by the driver with the commands it records; inputs counts them for the comparison
    // with the log's lines and with the replay.
    options.record = [&](const Json& c) {
        log += c.dump() + "\n";
        ++inputs;
    };
    // Declared outside the block so that it outlives the driver, which is gone before the replay
    // begins.
    Json state;
    {
        headless::Driver driver(options, content());
        driver.handle_line("{\"cmd\":\"press\",\"path\":\"NoSuchButton\"}");  // refused: not logged
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> ", 0) == 0) {
                // Commands in the transcript are the lines that start with "> "; the two
                // characters are cut off, and all other lines are passed over.
                const Json command = Json::parse(line.substr(2));
                // Reads are counted but still sent to the driver, which is what shows that they
                // stay out of the log.
                if (!headless::is_input_command(command["cmd"].get<std::string>())) ++reads;
                // Stops before quit is handled, so it is not in the log and the state below is
                // that of a driver still running.
                if (command["cmd"] == "quit") break;
                driver.handle(command);
            }
        state = headless::describe_state(driver.game());
    }
    EXPECT_GT(reads, 0u);
    // The one extra line is the header.
    EXPECT_EQ(lines_of(log).size(), inputs + 1);
    const auto result = headless::replay(log, content());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.commands, inputs);
    // The golden run ends in debt: the score is the debt, and the run was left for the menu afterwards.
    ASSERT_EQ(result.scores.size(), 1u);
    // This comes to -39107: a run that ends in debt has a negative score.
    EXPECT_EQ(result.scores[0], -40679 + 1572);
    EXPECT_EQ(result.state, state);
}

// The command line: --record while playing, --replay afterwards, with the same end as the live run.
TEST(Replay, TheHeadlessDriverRecordsAndReplaysFromItsCommandLine) {
    headless::ScratchDataDir dir;
    const auto commands = dir.path() / "commands", answers = dir.path() / "answers", log = dir.path() / "run.log",
               replayed = dir.path() / "replayed";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the driver reads it. The commands buy 9 units, travel and wait, and the last one asks
    // for the state that is compared below.
    std::ofstream(commands) << "{\"cmd\":\"press\",\"path\":\"ButtonSkipLogin\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"NoticePopup/CloseButton\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"StartRunButton\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"DitchWeed/Button\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"DitchWeed/ButtonBuy\"}\n"
                               "{\"cmd\":\"slide\",\"path\":\"DitchWeed/QuantitySlider\",\"value\":9}\n"
                               "{\"cmd\":\"press\",\"path\":\"DitchWeed/ButtonConfirm\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"ButtonTravel\"}\n"
                               "{\"cmd\":\"press\",\"path\":\"TravelButton3\"}\n"
                               "{\"cmd\":\"wait\",\"seconds\":7}\n"
                               "{\"cmd\":\"state\"}\n";
    const std::string bin = VELQUOR_HEADLESS;
    ASSERT_EQ(std::system((bin + " --record " + log.string() + " < " + commands.string() + " > " + answers.string()).c_str()), 0);
    ASSERT_EQ(std::system((bin + " --replay " + log.string() + " > " + replayed.string()).c_str()), 0);
    // Both output files end with the line that matters: the answer to the state command when live,
    // the result when replayed.
    auto last_line = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        return Json::parse(last);
    };
    const Json live = last_line(answers), replay = last_line(replayed);
    // Shows that the commands took effect; two runs that both did nothing would also have equal
    // states.
    EXPECT_EQ(live["state"]["inventory"], (Json{{"Ditch Weed", 9}}));
    EXPECT_EQ(replay["state"], live["state"]);
    std::ifstream header_in(log);
    std::string header;
    std::getline(header_in, header);
    // No seed was given on the command line, so the header must hold the one the driver used, or
    // the replay could not follow it.
    EXPECT_TRUE(Json::parse(header)["seed"].is_number_unsigned()) << header;
    // A log and a data directory do not go together: the recorded run must not depend on saved files.
    EXPECT_NE(std::system((bin + " --record " + log.string() + " --data-dir " + dir.path().string() + " < /dev/null > /dev/null 2>&1").c_str()), 0);
}

}  // namespace
