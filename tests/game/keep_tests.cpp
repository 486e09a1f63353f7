// The run kept in the data directory: resumed on Continue, and never trusted when it is not whole.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "GameFixture.h"
#include "game/run/RunSave.h"

namespace {

using platform::Json;
using testing_support::GameFixture;

// Tests on this fixture end a game with driver.reset() but keep data_dir, so the next start()
// finds what the last game wrote. A test that needs an unrelated game has to replace or clear
// data_dir itself.
class KeptRun : public GameFixture {
protected:
    // The kept run's file once the game's writes have reached the disk.
    std::filesystem::path file() {
        // Only a live game has writes to wait for. After driver.reset() there is no game to ask,
        // so the path is returned at once.
        if (driver) game().services().data_dir.wait_for_writes();
        return data_dir / std::string(game::RUN_FILE);
    }
    std::string read(const std::filesystem::path& p) const {
        // Binary mode keeps the bytes exact for the comparisons below. A file that cannot be
        // opened reads as an empty string, so a caller comparing two reads must first make sure
        // there was something to read.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A run three days in, with stock, a lotto ticket or two and a full inbox, as the game wrote it.
    std::string played_run() {
        start(7);
        arrange().cash = 20000;  // below the first level, so no auto-sale pops up
        // Each pass buys and then travels once, so six passes take the run from day 1 to day 7,
        // the day the last check of the damaged-file test expects.
        for (int day = 0; day < 6; ++day) {
            press("DitchWeed/Button");
            press("DitchWeed/ButtonBuy");
            ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 3}});
            press("DitchWeed/ButtonConfirm");
            travel();
        }
        // With the driver gone file() does not wait, so this read relies on the game's end having
        // finished its writes.
        driver.reset();
        std::string text = read(file());
        // The run now lives only in the returned text. Removing the directory and clearing its
        // path keeps a later start from resuming it by accident.
        std::filesystem::remove_all(data_dir);
        data_dir.clear();
        return text;
    }
};

TEST_F(KeptRun, ContinueOnTheStartMenuResumesTheRunWhereItStood) {
    start(7);
    press("DitchWeed/Button");
    press("DitchWeed/ButtonBuy");
    ok({{"cmd", "slide"}, {"path", "DitchWeed/QuantitySlider"}, {"value", 4}});
    press("DitchWeed/ButtonConfirm");
    travel(2);
    // Both values are taken before the game ends, because the second game can only be compared
    // with copies.
    const Json before = state();
    const std::string district = text("BaseDistrict/DistrictName");
    driver.reset();  // a closed tab: no quit, no goodbye

    // The second game stops at the login screen, so the test walks through the menu itself. Its
    // seed is 99 instead of 7, so equal prices and bets have to come from the kept file and not
    // from the same random sequence played again.
    start_in_city = false;
    start(99);
    press("Login/Buttons/ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    EXPECT_EQ(text("StartMenu/MenuButtons/StartRunButton"), "Continue");
    EXPECT_TRUE(shown("StartMenu/MenuButtons/RestartButton"));
    press("StartMenu/MenuButtons/StartRunButton");
    Json after = state();
    // The keys are compared one by one, so a failure names the value that was lost instead of
    // printing two whole states.
    for (const char* key : {"cash", "debt", "current_day", "inventory", "item_prices", "reward_tier", "lottery_tickets", "horse_bets"})
        EXPECT_EQ(after[key], before[key]) << key;
    EXPECT_EQ(text("BaseDistrict/DistrictName"), district);
    // The single trip took the run from day 1 to day 2; the 2 given to travel() is not a number of
    // days.
    EXPECT_EQ(text("CurrentDay"), "2");

    // Restart starts over, and the kept run goes with it until the new run has something to keep.
    press("ButtonMenu");
    press("StartMenu/MenuButtons/RestartButton");
    EXPECT_EQ(state()["current_day"], 1);
    // file() waits for the disk first, so a write of the old run still on its way would be caught
    // here.
    EXPECT_FALSE(std::filesystem::exists(file()));
    travel();
    EXPECT_TRUE(std::filesystem::exists(file()));
}

// Takes one good run and spoils it in one way per case. The first cases damage the text itself;
// the sealed ones carry a correct seal around bad contents, so they have to be refused for what
// they say. Every case must end the same way: file set aside, one log line, new run.
TEST_F(KeptRun, AFileThatIsNotAWholeRunOfThisGameIsSetAsideWithOneLineAndANewRunStarts) {
    const std::string good = played_run();
    // The good file has to unseal before anything is changed, otherwise the cases could be refused
    // for a fault they all share.
    const game::UnsealedRun unsealed = game::unseal_run(good);
    ASSERT_TRUE(unsealed.run) << unsealed.problem;
    const Json run = *unsealed.run;
    ASSERT_GE(run["parts"]["Main/BaseCity/MessagePanel"]["shown"].size(), 1u) << "the fixture should have messages";

    // Finds a part by the end of its path and returns a reference into the given run, so callers
    // edit it in place. Throwing when nothing matches stops a renamed part from turning a case
    // into an unchanged file.
    auto part_ending = [](Json& r, const std::string& tail) -> Json& {
        for (auto it = r["parts"].begin(); it != r["parts"].end(); ++it)
            if (it.key().ends_with(tail)) return *it;
        throw std::runtime_error("no part " + tail);
    };
    // Works on a fresh copy for each call, so changes do not add up from case to case, and seals
    // the result again so that the seal matches the altered contents.
    auto sealed = [&](const std::function<void(Json&)>& change) {
        Json r = run;
        change(r);
        return game::seal_run(r);
    };
    std::string flipped = good;
    // Writes '1' over the middle byte, or '2' if it already was '1', so the byte differs whatever
    // the run contained.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == '1' ? '2' : '1';
    std::string binary;
    // Holds each byte value from 0 to 255 once, including the zero byte and the line ends, which
    // is why the files are written and read in binary mode.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const std::string header = good.substr(0, good.find('\n') + 1);

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a byte changed", flipped},
        {"another version", "velquor-run 2" + good.substr(std::string("velquor-run 1").size())},
        {"no header", good.substr(good.find('\n') + 1)},
        {"someone else's JSON", "{\"cash\":999999999}"},
        {"a local score line", "{\"filename\":\"ScoreContainer\",\"parent\":\"x\",\"user_name\":\"a\",\"score_value\":5}\n"},
        {"binary", binary},
        {"too large", header + std::string(2 * 1024 * 1024, ' ')},
        {"a sealed array", game::seal_run(Json::array({1, 2, 3}))},
        {"day 0", sealed([](Json& r) { r["day"] = 0; })},
        {"day 31", sealed([](Json& r) { r["day"] = 31; })},
        {"cash as text", sealed([](Json& r) { r["cash"] = "lots"; })},
        {"cash as a huge real", sealed([](Json& r) { r["cash"] = 1e300; })},
        {"cash past any run", sealed([](Json& r) { r["cash"] = INT64_MAX; })},
        {"an item no market has", sealed([](Json& r) { r["inventory"]["Plutonium"] = 5; })},
        {"101 units", sealed([](Json& r) { r["inventory"]["Ditch Weed"] = 101; })},
        {"a negative price", sealed([](Json& r) { r["prices"]["Ditch Weed"] = -5; })},
        {"tier 3", sealed([](Json& r) { r["tier"] = 3; })},
        {"a ticket of size 0", sealed([](Json& r) { r["tickets"].push_back({{"size", 0}, {"tier", 0}, {"price", 10}}); })},
        {"a bet of nothing", sealed([](Json& r) {
             // This bet and the next share tier, horse, cup and days. Here the amount is 0; the
             // next stakes 100 but has \"6th\" as its placement, so the two rows aim at different
             // checks.
             r["bets"].push_back({{"tier", 0}, {"amount", 0}, {"horse", "h"}, {"cup", "c"}, {"days", 0}, {"result", ""}, {"placement", ""}, {"winnings", 0}});
         })},
        {"a bet placed in a place no race has", sealed([](Json& r) {
             r["bets"].push_back({{"tier", 0}, {"amount", 100}, {"horse", "h"}, {"cup", "c"}, {"days", 0}, {"result", ""}, {"placement", "6th"}, {"winnings", 0}});
         })},
        {"a day event the game never writes", sealed([](Json& r) { r["history"][0]["events"].push_back("alien_abduction"); })},
        {"a generator of zeros", sealed([](Json& r) { r["random"]["words"] = {std::string(16, '0'), std::string(16, '0'), std::string(16, '0'), std::string(16, '0')}; })},
        {"a screen's part missing", sealed([](Json& r) { r["parts"].erase("Main/BaseCity"); })},
        {"a part of a screen this game lacks", sealed([](Json& r) { r["parts"]["Main/BaseCity/Casino"] = Json::object(); })},
        {"a message of an unknown kind", sealed([&](Json& r) {
             part_ending(r, "/MessagePanel")["shown"].push_back({{"kind", "Plutonium"}, {"title", "t"}, {"body", "b"}, {"state", nullptr}});
         })},
        {"a plain message with an offer's state", sealed([&](Json& r) {
             // This one goes into the waiting list where the case before used the shown list, so
             // messages in both lists have to be checked.
             part_ending(r, "/MessagePanel")["waiting"].push_back({{"kind", "BaseMessage"}, {"title", "t"}, {"body", "b"}, {"state", {{"tier", 2}}}});
         })},
        {"a travel choice that is no city", sealed([&](Json& r) { part_ending(r, "Main/BaseCity")["travel"][0] = "Atlantis"; })},
        {"a threat offer with no attack", sealed([&](Json& r) {
             // Each flag is a proper boolean by itself and only the pair contradicts itself. Both
             // are set, so the contradiction does not depend on how the played run ended.
             Json& t = part_ending(r, "/ThreatPopup");
             t["offer_open"] = true;
             t["under_attack"] = false;
         })},
        {"horses that are not the game's", sealed([&](Json& r) { part_ending(r, "/SenderHorseRacing")["horses"][0] = "Trojan"; })},
        {"a sender's countdown as text", sealed([&](Json& r) { part_ending(r, "/SenderHorseRacing")["days"] = "soon"; })},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        // The game of the previous case has to end before its directory is deleted, and a new
        // directory keeps its set-aside file and new run out of this case.
        driver.reset();
        if (!data_dir.empty()) std::filesystem::remove_all(data_dir);
        data_dir = testing_support::fresh_dir("kept");
        // The file must be in place before start(), which is when it is read. The unnamed stream
        // closes at the end of the statement, so the contents are flushed by then.
        std::ofstream(file(), std::ios::binary) << contents;
        start_in_city = false;
        start(5);
        // Counts the log lines that name the run file. Exactly one is wanted: none would hide the
        // loss from the player's log, and more would repeat it.
        int lines = 0;
        for (const std::string& line : log())
            if (line.find(std::string(game::RUN_FILE)) != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1);
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_EQ(read(data_dir / (std::string(game::RUN_FILE) + ".unreadable")), contents) << "kept as it was, for whoever can mend it";
        // Day 1, 2500 cash and an empty inventory show that nothing from the refused file, not
        // even its sound parts, reached the new run.
        const Json s = state();
        EXPECT_EQ(s["current_day"], 1);
        EXPECT_EQ(s["cash"], 2500);
        EXPECT_EQ(s["inventory"], Json::object());
        EXPECT_FALSE(global().resumed_run());
        enter_city();
        EXPECT_EQ(text("CurrentDay"), "1");
        travel();  // and the new run is kept in a file of its own
        EXPECT_TRUE(game::unseal_run(read(file())).run.has_value());
    }

    // The untouched file resumes, which shows the cases above fail for what they change.
    driver.reset();
    // Written and started just like the cases, with the same seed 5, so the contents are the only
    // difference.
    std::filesystem::remove_all(data_dir);
    data_dir = testing_support::fresh_dir("kept");
    std::ofstream(file(), std::ios::binary) << good;
    start(5);
    EXPECT_TRUE(global().resumed_run());
    // Day 7 is day 1 plus the six trips of played_run(). It is read without entering the city, so
    // the run is already restored when the game starts.
    EXPECT_EQ(state()["current_day"], 7);
}

TEST_F(KeptRun, AGuestsNameTitleAndAvatarComeBackAndADamagedGuestFileIsSetAside) {
    start(3);
    press("TitleBar/ProfileButton");
    ok({{"cmd", "type"}, {"path", "NameLineEdit"}, {"text", "Rico_99"}});
    ok({{"cmd", "enter"}, {"path", "NameLineEdit"}});
    press("ButtonConfirmName");
    press("AvatarsGrid/IconButton7");
    press("TitlesButton");
    // The title is read from its button before the press, so the test does not depend on the
    // wording of the title list.
    const std::string title = text("TitlesList/TitleButton5");
    press("TitlesList/TitleButton5");
    driver.reset();

    start_in_city = false;
    start(4);
    // This reference points into the running game, so it must not be used after the driver.reset()
    // below.
    const auto& profile = game().player_data().record();
    EXPECT_EQ(profile.player_name, "Rico_99");
    EXPECT_EQ(profile.player_title, title);
    EXPECT_EQ(profile.icon_index, 7);
    EXPECT_EQ(text("LabelPlayerTitle"), title);
    driver.reset();

    const std::string good = read(data_dir / "guest.json");
    // Changes one field of the good guest file and seals it again under the same name and version,
    // so the field's own check has to refuse it.
    auto sealed = [&](const char* key, Json value) {
        Json g = *game::unseal_kept("velquor-guest", 1, good).run;
        g[key] = std::move(value);
        return game::seal_kept("velquor-guest", 1, g);
    };
    // The run's file is whole and sealed but of another kind. Avatar numbers count from 0, so with
    // twelve of them 11 is the last and 12 is the first one refused.
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", good.substr(0, good.size() - 3)},
        {"a run's file", game::seal_run(Json::object())},
        {"a name the page refuses", sealed("player_name", "<script>")},
        {"an avatar past the twelve", sealed("icon_index", 12)},
        {"a title the game has not", sealed("player_title", "Kingpin of Everything")},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        driver.reset();
        // These cases share one directory, so the previous case's set-aside copy has to go first;
        // removing a file that is not there is no error.
        std::filesystem::remove(data_dir / "guest.json.unreadable");
        std::ofstream(data_dir / "guest.json", std::ios::binary | std::ios::trunc) << contents;
        start(4);
        // The whole record falls back to its defaults, not just the bad field: the avatar case
        // still has Rico_99 in its file, yet the name becomes VelqPlayer.
        EXPECT_EQ(game().player_data().record().player_name, "VelqPlayer");
        EXPECT_EQ(game().player_data().record().icon_index, 0);
        EXPECT_EQ(read(data_dir / "guest.json.unreadable"), contents);
        int lines = 0;
        for (const std::string& line : log())
            if (line.find("guest.json") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1);
    }
}

TEST_F(KeptRun, LinesThatArriveTogetherLeaveTheRunAsTheSameLinesOneByOneDo) {
    // A driver given many lines at once keeps the run once, after the last: it must still be on disk,
    // and be the same file as keeping after every line makes. A quit ends the batch; what follows waits.
    const std::string lines[] = {
        R"({"cmd":"press","path":"DitchWeed/Button"})",
        R"({"cmd":"press","path":"DitchWeed/ButtonBuy"})",
        R"({"cmd":"slide","path":"DitchWeed/QuantitySlider","value":3})",
        R"({"cmd":"press","path":"DitchWeed/ButtonConfirm"})",
        " \t",
        R"({"cmd":"press","path":"ButtonTravel"})",
        R"({"cmd":"press","path":"TravelButton2"})",
        R"({"cmd":"state"})",
        R"({"cmd":"press","path":"ButtonShark"})",
        R"({"cmd":"quit"})",
    };
    std::string together;
    for (const auto& line : lines) together += line + "\n";
    // One whole line and one cut off in the middle follow the quit, to show that neither is taken.
    const std::string after_quit = "{\"cmd\":\"state\"}\n{\"cmd\":\"pre";
    start(7);
    std::string answers;
    // The return value is the number of bytes used, so it has to stop right after the quit's
    // newline. The false says that more input may come.
    EXPECT_EQ(driver->handle_input(together + after_quit, false, answers), together.size());
    // Ten lines give nine answers, because the blank one gets none and the quit does get one.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 9);
    const std::string kept = read(file());
    // The batch travels once, from day 1 to day 2. Without this check two missing files would both
    // read as empty and pass as equal at the end.
    ASSERT_NE(kept.find("\"day\":2"), std::string::npos);

    driver.reset();
    // The second game needs an empty directory and the same seed 7, or it would resume the first
    // game's run instead of replaying it.
    std::filesystem::remove_all(data_dir);
    data_dir.clear();
    start(7);
    std::string one_by_one;
    for (size_t i = 0; i < std::size(lines); ++i) {
        // The last comes with no newline, at the end of the input.
        const bool last = i + 1 == std::size(lines);
        const std::string input = last ? lines[i] : lines[i] + "\n";
        // Without a newline the last line counts as complete only because the flag says the input
        // has ended; the full size returned shows that it was taken.
        EXPECT_EQ(driver->handle_input(input, last, one_by_one), input.size());
    }
    EXPECT_EQ(one_by_one, answers);
    EXPECT_EQ(read(file()), kept);
}

}  // namespace
