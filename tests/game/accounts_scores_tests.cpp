// The local high-score list: its sort and prune order, the file, and files the game did not write.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/DataDir.h"
#include "platform/VirtualClock.h"

#include "game/accounts/HighScoreFile.h"
#include "game/accounts/LeaderBoardMenu.h"
#include "game/accounts/Auth.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/ScoreContainer.h"
#include "game/run/Global.h"
#include "shell_support.h"

using game::MAX_SCORE_LINE_BYTES;
using platform::Json;
using testing_support::ShellFixture;

namespace {

// Runs the sort the way the list does, on labelled scores.
std::string sorted(std::vector<std::pair<int64_t, char>> rows) {
    // Each pass asks for one swap and applies it to the labelled rows, until next_score_swap
    // returns nothing. A swap reported for an already sorted list would keep this loop running for
    // ever.
    for (;;) {
        // The scores are copied out afresh on each pass because the rows have moved since.
        // next_score_swap sees numbers only, so the labels reveal where equal scores end up.
        std::vector<int64_t> scores;
        for (auto& r : rows) scores.push_back(r.first);
        auto swap = game::next_score_swap(scores);
        if (!swap) break;
        std::swap(rows[swap->first], rows[swap->second]);
    }
    std::string order;
    for (auto& r : rows) order += r.second;
    return order;
}

}  // namespace

TEST(ScoreOrder, SortsHighestFirstAndOrdersEqualScoresByItsSwaps) {
    // Each case gives the rows in the order they arrive and the labels expected from front to
    // back. Scores 1, 7, 7, 2 on a, b, c, d become b, c, d, a: the two sevens stay in order here,
    // whereas P and Q in the third case trade places. Equal scores therefore have a repeatable
    // order, but not always the order of arrival.
    const std::pair<std::vector<std::pair<int64_t, char>>, std::string> cases[] = {
        {{}, ""},
        {{{5, 'a'}}, "a"},
        {{{5, 'P'}, {5, 'Q'}, {9, 'N'}}, "NQP"},  // one swap of N and P carries P past Q
        {{{9, 'a'}, {5, 'b'}, {1, 'c'}}, "abc"},
        {{{1, 'a'}, {2, 'b'}, {3, 'c'}}, "cba"},
        {{{3, 'a'}, {3, 'b'}, {3, 'c'}}, "abc"},
        {{{1, 'a'}, {7, 'b'}, {7, 'c'}, {2, 'd'}}, "bcda"},
        {{{-5, 'a'}, {0, 'b'}, {-1, 'c'}}, "bca"},
    };
    for (const auto& [rows, order] : cases) EXPECT_EQ(sorted(rows), order);
    // Equal neighbours already count as sorted. If 4 and 4 were offered as a swap, a caller
    // looping until nothing is returned would never finish.
    EXPECT_FALSE(game::next_score_swap({4, 4, 3}));
    // The result is a pair of positions, not scores: the 5 at position 2 goes straight to position
    // 0, passing over the 1, instead of moving by neighbouring steps.
    EXPECT_EQ(game::next_score_swap({2, 1, 5}), (std::pair<size_t, size_t>{0, 2}));
}

TEST(ScoreFile, LinesCarryTheFiveMembersAndReadBack) {
    // The second name holds a quotation mark and a character outside ASCII, and its score is
    // negative, so escaping, text encoding and sign are all tried on the way out and back.
    std::vector<game::HighScoreLine> lines = {{"ScoreContainer", "Main/X/HighScoresContainer", "Ann", 25000},
                                              {"ScoreContainer", "Main/X/HighScoresContainer", "B\"ob ’", -3}};
    const std::string text = game::write_high_score_lines(lines);
    // Two records make two newlines, so the last line is ended as well and nothing inside a record
    // breaks its line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // The first line is parsed alone to show that each record is a complete JSON object without
    // its neighbours.
    auto first = platform::parse_json(text.substr(0, text.find('\n')));
    ASSERT_TRUE(first);
    for (const char* m : {"filename", "parent", "user_name", "score", "score_value"}) EXPECT_TRUE(first->contains(m)) << m;
    // The score is written under two members. Reading back uses score_value, while score must
    // carry the same number in the file.
    EXPECT_EQ((*first)["score"], 25000);
    auto back = game::read_high_score_lines(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].user_name, "B\"ob ’");
    EXPECT_EQ(back[1].score_value, -3);
}

TEST(ScoreFile, DamagedLinesAreSkipped) {
    // Nine of these eleven lines yield no row: the blank one, two that are not objects, two that
    // lack a member, two with a member of the wrong type, and two whose number does not fit
    // int64_t. 18446744073709551615 is the largest unsigned 64-bit value, about twice what the
    // signed type holds. The last two lines are good despite a different member order, a carriage
    // return, and a missing final newline.
    const std::string text =
        "not json\n"
        "\n"
        "[1,2,3]\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":\"no score\"}\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"score_value\":5}\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":7,\"score_value\":5}\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":\"str\",\"score_value\":\"5\"}\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":\"huge\",\"score_value\":1e300}\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":\"big\",\"score_value\":18446744073709551615}\n"
        "{\"parent\":\"Main/High Scores/List\",\"user_name\":\"real\",\"score_value\":25000.7,\"filename\":\"ScoreContainer\"}\r\n"
        "{\"filename\":\"ScoreContainer\",\"parent\":\"P\",\"user_name\":\"last\",\"score_value\":1}";
    auto lines = game::read_high_score_lines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].user_name, "real");
    // The fraction is cut off, not rounded: 25000.7 gives 25000, where rounding would give 25001.
    EXPECT_EQ(lines[0].score_value, 25000);
    // A "High Scores" step in the parent path is read as "Local", so rows stored under that path
    // still find the list.
    EXPECT_EQ(lines[0].parent, "Main/Local/List");
    EXPECT_EQ(lines[1].user_name, "last");
}

namespace {

std::string row(const std::string& name, int64_t score,
                const std::string& parent = "Main/LeaderBoardMenu/TabContainer/Local/LocalScroll/HighScoresContainer") {
    // The score member is fixed at 1 while score_value carries the argument, so a reader that took
    // the wrong member would see every row as a tie. The name and parent go in without escaping,
    // so callers must pass text that needs none.
    return "{\"filename\":\"ScoreContainer\",\"parent\":\"" + parent + "\",\"user_name\":\"" + name +
           "\",\"score\":1,\"score_value\":" + std::to_string(score) + "}\n";
}

// A stream whose device fails after its first bytes.
class FailingBuffer : public std::streambuf {
public:
    // The read area points into _start, the object's own copy of the text, so the buffer must stay
    // where it was built for as long as a stream uses it.
    explicit FailingBuffer(std::string start) : _start(std::move(start)) {
        setg(_start.data(), _start.data(), _start.data() + _start.size());
    }

protected:
    // The stream calls this once the read area is used up, so the failure comes after the given
    // bytes and not at the start.
    int_type underflow() override { throw std::ios_base::failure("device error"); }

private:
    std::string _start;
};

// The reader the score file takes, over a stream: a failing device reads as an error.
game::ReadChunk chunks_of(std::istream& in) {
    // The reader returns a positive byte count, 0 at the end, or -1 for an error. It holds the
    // stream by reference, so the stream must outlive it.
    return [&in](char* buffer, size_t size) -> std::ptrdiff_t {
        try {
            // The stream itself turns an exception from its buffer into the bad state, and passes
            // it on only if its exception mask asks for that. The catch below covers the second
            // way, and the check of bad() at the end covers the first.
            in.read(buffer, static_cast<std::streamsize>(size));
        } catch (const std::ios_base::failure&) {
            return -1;
        }
        // What was read before a failure still counts; the failure shows on the next call, as with fread.
        if (in.gcount() > 0) return static_cast<std::ptrdiff_t>(in.gcount());
        // At a normal end the last short read still returns its count. The call after that reads
        // nothing and gives 0, because reaching the end sets the eof and fail states but not the
        // bad one.
        return in.bad() ? -1 : 0;
    };
}

}  // namespace

TEST(ScoreFile, ReadsLineByLineKeepingTheBestAndNamingWhatItSkipped) {
    struct Case {
        std::string text;
        size_t keep;
        std::string names;  // the kept rows, in file order
        std::vector<size_t> skipped;
    };
    std::string filler;
    // Each filler row is about 150 bytes, which makes more than 4 MB in all. The row that matters
    // comes after them, so a reader that stopped early would miss it.
    for (int i = 0; i < 30000; ++i) filler += row("f", 1);  // past the first MiB
    const Case cases[] = {
        {row("a", 3) + row("b", 2), 10, "ab", {}},
        {row("a", 3) + "\n \r\n" + row("b", 2), 10, "ab", {}},  // blank lines are no damage
        {row("a", 3) + "garbage\n" + row("b", 2) + "{\"half\":", 10, "ab", {2, 4}},
        {row("a", 3) + std::string(MAX_SCORE_LINE_BYTES + 1, ' ') + "x\n" + row("b", 2), 10, "ab", {2}},
        {row("low", 1) + row("x", 5) + row("y", 5) + row("hi", 9), 2, "xhi", {}},  // keeps 9 and the first 5
        {row("a", 5) + row("b", 5) + row("c", 5), 2, "ab", {}},
        {filler + row("last", 50), 1, "last", {}},
        {filler + row("last", 50), 0, "", {}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        auto got = game::read_high_score_file(chunks_of(in), c.keep);
        std::string names;
        for (const auto& r : got.rows) names += r.user_name;
        // The message shows only the first 200 characters, since the filler cases run to
        // megabytes.
        EXPECT_EQ(names, c.names) << c.text.substr(0, 200);
        EXPECT_EQ(got.skipped, c.skipped) << c.text.substr(0, 200);
        // Damaged text is reported through the skipped lines. read_error is kept for a reader that
        // returns a negative count.
        EXPECT_FALSE(got.read_error);
    }
    // Many damaged lines: the first ten are named, all are counted.
    std::string bad;
    for (int i = 0; i < 25; ++i) bad += "bad\n";
    std::istringstream many(bad);
    auto got = game::read_high_score_file(chunks_of(many), 10);
    EXPECT_EQ(got.skipped.size(), 10u);
    EXPECT_EQ(got.skipped_count, 25u);

    // The device delivers one good row and then fails, so the failure must be told apart from an
    // ordinary end of file.
    FailingBuffer failing(row("a", 3));
    std::istream broken(&failing);
    auto partial = game::read_high_score_file(chunks_of(broken), 10);
    EXPECT_TRUE(partial.read_error);
}

class LocalScores : public ShellFixture {
protected:
    game::LeaderBoardMenu& board() { return node<game::LeaderBoardMenu>("LeaderBoardMenu"); }
    // add_run takes only the score, so the runner's name has to be set first, within the same
    // event.
    void add(const std::string& name, int64_t score) {
        event([&] {
            arrange().runner_name = name;
            board().add_run(score);
        });
    }
    // Reads the text of the labels on screen, not the stored values, so the checks also cover
    // formatting such as "99,000".
    std::vector<std::pair<std::string, std::string>> shown_rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        for (auto* r : board().local_rows()) {
            const std::string at = engine::node_path(*r);
            rows.emplace_back(text(at + "/UserName"), text(at + "/Score"));
        }
        return rows;
    }
    // Returns the file's whole content. A file that cannot be opened gives an empty string.
    std::string file() {
        std::ifstream in(data_dir / "saveld.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The old driver is destroyed before the new one starts, so the two never share the data
    // directory at the same time. The directory is kept, which is what lets rows carry over.
    void restart_process(uint64_t seed) {
        driver.reset();
        start(seed);
    }
};

TEST_F(LocalScores, TheListKeepsTheTenBestAndTheFileFollowsIt) {
    start(31);
    // R1 to R10 score 1,000 to 10,000 and fill the list exactly, so each further score has to push
    // one out.
    for (int i = 1; i <= 10; ++i) add("R" + std::to_string(i), i * 1000);
    const std::string ten = file();
    add("low", 500);  // lands last and is pruned at once
    EXPECT_EQ(board().local_rows().size(), 10u);
    // The pruned row leaves no trace: the file has the same bytes as before the low score came in.
    EXPECT_EQ(file(), ten);
    add("best", 99000);
    auto rows = shown_rows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>{"best", "99,000"}));
    EXPECT_EQ(rows.back().first, "R2");  // R1, the old tenth, went
    auto log_lines = log();
    EXPECT_NE(std::find(log_lines.begin(), log_lines.end(), "Score added."), log_lines.end());
    EXPECT_NE(std::find(log_lines.begin(), log_lines.end(), "Child pruned!"), log_lines.end());
}

TEST_F(LocalScores, RowsComeBackInTheNextProcessInOrder) {
    start(32);
    add("P", 5);
    add("Q", 5);
    add("N", 9);
    // P and Q tie and stay as added. N then lands last and trades places with P at the front,
    // which leaves Q ahead of P.
    EXPECT_EQ(shown_rows(), (std::vector<std::pair<std::string, std::string>>{{"N", "9"}, {"Q", "5"}, {"P", "5"}}));
    add("Quarter", 25000);
    // Quarter lands behind N, Q, P and trades with N, giving Quarter, Q, P, N. N then trades with
    // Q, giving Quarter, N, P, Q. The tie between P and Q has turned round once more.
    const std::vector<std::pair<std::string, std::string>> order = {{"Quarter", "25,000"}, {"N", "9"}, {"P", "5"}, {"Q", "5"}};
    EXPECT_EQ(shown_rows(), order);
    restart_process(33);
    // The saved rows are already in sorted order, so loading must not move them. P has to stay
    // ahead of Q even though their scores say nothing about which is first.
    EXPECT_EQ(shown_rows(), order);
    // Replay and exit rewrite the file with the same rows.
    const std::string before = file();
    event([&] { game().player_data().save_leaderboard(); });
    EXPECT_EQ(file(), before);
}

TEST_F(LocalScores, ADamagedFileLoadsWhatItCanAndNeverBuildsOutsideTheList) {
    // The directory is chosen before start so that the damaged file is already there when the game
    // first reads its scores.
    data_dir = testing_support::fresh_dir("scores");
    {
        // The enclosing block closes the stream, which puts the whole file on disk before the game
        // starts.
        std::ofstream out(data_dir / "saveld.json", std::ios::binary);
        const std::string list = "Main/LeaderBoardMenu/TabContainer/Local/LocalScroll/HighScoresContainer";
        out << "{\"filename\":\"ScoreContainer\",\"parent\":\"" << list << "\",\"user_name\":\"ok\",\"score\":1,\"score_value\":300}\n";
        out << "{\"filename\":\"ScoreContainer\",\"parent\":\"Main/LeaderBoardMenu/TabContainer/High Scores/LocalScroll/"
               "HighScoresContainer\",\"user_name\":\"old tab\",\"score_value\":200}\n";
        // This row and the next score 900, more than the good ones, so either would head the list
        // if it were let in. The first names a parent outside the list, the second a template
        // other than ScoreContainer.
        out << "{\"filename\":\"ScoreContainer\",\"parent\":\"Main/BaseCity\",\"user_name\":\"elsewhere\",\"score_value\":900}\n";
        out << "{\"filename\":\"EvilPopup\",\"parent\":\"" << list << "\",\"user_name\":\"other template\",\"score_value\":900}\n";
        // The 3,000 bytes of 0xff can never occur in valid UTF-8, and the line after them is an
        // object cut short.
        out << std::string(3000, '\xff') << "\n{\"half\":\n";
    }
    start(34);
    EXPECT_EQ(shown_rows(), (std::vector<std::pair<std::string, std::string>>{{"ok", "300"}, {"old tab", "200"}}));
    // The parent named in the file must not decide where a node is built, so the city gains no
    // score row.
    EXPECT_EQ(node<engine::Node>("Main/BaseCity").find("ScoreContainer"), nullptr);
}

TEST_F(LocalScores, FilesOfAnySizeOrContentLeaveAWorkingGame) {
    data_dir = testing_support::fresh_dir("scores");
    const std::string list = "Main/LeaderBoardMenu/TabContainer/Local/LocalScroll/HighScoresContainer";
    std::string many;
    // Scores run from 0 to 976 and repeat, so the top score of 976 occurs 20 times. That is twice
    // what the list holds, and the limit has to cut through a tie.
    for (int i = 0; i < 20000; ++i)
        many += "{\"filename\":\"ScoreContainer\",\"parent\":\"" + list + "\",\"user_name\":\"n" + std::to_string(i) +
                "\",\"score_value\":" + std::to_string(i % 977) + "}\n";
    // The contents are an empty file, 4 MiB without a single newline, far more rows than fit,
    // bytes that include zeros, and half an object. The explicit length of 6 is needed because a
    // plain literal would end at its first zero byte.
    const std::string contents[] = {"", std::string(4 << 20, 'x'), many, std::string("\0\0\0{}\n", 6), "{\"filename\":"};
    uint64_t seed = 40;
    for (const auto& c : contents) {
        SCOPED_TRACE(c.size());
        std::ofstream(data_dir / "saveld.json", std::ios::binary | std::ios::trunc) << c;
        restart_process(seed++);
        // Only an upper bound holds for all the files, since some of them contain no usable row.
        EXPECT_LE(board().local_rows().size(), 10u);
        // One million is above anything in the files, so the new row must come first whatever was
        // loaded.
        add("after", 1000000);
        EXPECT_EQ(shown_rows().front().first, "after");
        // After the save, the file must hold exactly the rows in the list, with nothing left of
        // the earlier content.
        EXPECT_EQ(game::read_high_score_lines(file()).size(), board().local_rows().size());
    }
}

TEST_F(LocalScores, AFileWithRowsItCannotReadIsSetAsideAndANewOneStarted) {
    struct Case {
        std::string contents;
        std::vector<std::string> rows;  // shown after start-up
        bool set_aside;
        std::string line;  // a console line that says what happened
    };
    // A file is set aside when any row is refused, not only when its text is broken: the third
    // case is sound JSON, but one row names a parent outside the list. A file that loads
    // completely stays where it is.
    const Case cases[] = {
        {row("a", 30) + row("b", 20), {"a", "b"}, false, ""},
        {row("a", 30) + "garbage\n" + row("b", 20), {"a", "b"}, true, "Skipped line 2 of saveld.json: not a local score."},
        {row("a", 30) + row("elsewhere", 90, "Main/BaseCity"),
         {"a"},
         true,
         "saveld.json could not be read whole: kept as saveld.json.unreadable"},
        {"\xff\xfe\n", {}, true, "Skipped line 1 of saveld.json: not a local score."},
    };
    uint64_t seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        // The previous game ends before its directory is removed, so nothing it does while closing
        // can land in the directory of the next case.
        driver.reset();
        if (!data_dir.empty()) std::filesystem::remove_all(data_dir);
        data_dir = testing_support::fresh_dir("aside");
        std::ofstream(data_dir / "saveld.json", std::ios::binary) << c.contents;
        restart_process(seed++);
        std::vector<std::string> names;
        for (auto* r : board().local_rows()) names.push_back(r->user_name());
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(std::filesystem::exists(data_dir / "saveld.json.unreadable"), c.set_aside);
        if (c.set_aside) {
            std::ifstream in(data_dir / "saveld.json.unreadable", std::ios::binary);
            // The copy is compared with the original bytes, including those that are not valid
            // text, so a rewritten or cleaned-up copy would not pass.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.contents) << "kept byte for byte";
            EXPECT_EQ(game::read_high_score_lines(file()).size(), c.rows.size()) << "the new file holds what loaded";
        }
        auto lines = log();
        // The undamaged case has no message to look for, and an empty string would be found in any
        // line.
        if (!c.line.empty()) {
            EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(c.line) != std::string::npos; }),
                      lines.end());
        }
        add("later", 5);
        EXPECT_EQ(std::filesystem::exists(data_dir / "saveld.json.unreadable"), c.set_aside) << "a save never touches it";
    }
    // A second damaged file never replaces the first one set aside.
    std::ofstream(data_dir / "saveld.json", std::ios::binary | std::ios::trunc) << "again\n";
    // The last case left its saveld.json.unreadable in this directory, so the name is taken and
    // the new file must get the suffix .2.
    restart_process(seed++);
    EXPECT_TRUE(std::filesystem::exists(data_dir / "saveld.json.unreadable.2"));
}

TEST_F(LocalScores, TemporariesOfACrashedSaveAreRemovedAtStartUp) {
    data_dir = testing_support::fresh_dir("temps");
    // A child that has ended and been waited for gives a process number that was real but no
    // longer belongs to a running process.
    const pid_t dead = ::fork();
    // _exit leaves the child without running exit handlers or flushing buffers copied from the
    // test process.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    // The name carries the number of the process that wrote it, which is how a leftover can be
    // told from a file still in use.
    const std::string stale = ".saveld.json.tmp." + std::to_string(dead) + ".0";
    const std::string live = ".saveld.json.tmp.1.0";  // init never ends: its file may be in use
    const std::string ours = ".saveld.json.tmp." + std::to_string(::getpid()) + ".3";
    // The last name has a similar ending but does not belong to the score file, so the clean-up
    // must leave it alone.
    for (const auto& n : {stale, live, ours, std::string("notes.tmp.5.0")}) std::ofstream(data_dir / n) << "half";
    start(70);
    EXPECT_FALSE(std::filesystem::exists(data_dir / stale));
    for (const auto& n : {live, ours, std::string("notes.tmp.5.0")}) EXPECT_TRUE(std::filesystem::exists(data_dir / n)) << n;
    auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Removed " + stale + ", left by a save that never finished."), lines.end());
}

TEST_F(LocalScores, AFailedSaveSaysSoAndLeavesTheGameRunning) {
    start(50);
    add("kept", 10);
    // A directory where the temporary file would go makes the write fail before the rename.
    event([&] {
        std::filesystem::remove_all(data_dir);
        // A regular file now stands at the directory's path, so nothing can be created beneath it
        // and the save must report failure.
        std::ofstream(data_dir) << "not a directory";
        EXPECT_FALSE(game().player_data().save_leaderboard());
    });
    auto lines = log();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("the previous local scores stay") != std::string::npos; }),
              lines.end());
    std::filesystem::remove(data_dir);
    // The row is still on screen: a failed save costs the file, not the list in memory.
    EXPECT_EQ(shown_rows().size(), 1u);
}

TEST(Profile, RecordHasTheFortyTwoFieldsInOrderWithDefaults) {
    // Each object here is built from ones declared above it. They are destroyed in reverse, so
    // none outlives what it refers to.
    platform::VirtualClock clock;
    engine::SceneTree tree(clock);
    platform::Console console;
    platform::DataDir dir(testing_support::fresh_dir("profile"));
    auto http = platform::make_offline_http_client();
    const auto cloud = platform::CloudEndpoints::from(platform::CloudSettings{});
    auto accounts = platform::make_firebase_account_client(*http, tree, dir, cloud);
    auto documents = platform::make_firestore_document_client(*http, tree, *accounts, cloud);
    game::Auth auth(*accounts, console);
    game::PlayerData store(tree, console, dir, *documents, auth);
    // The fields come as an ordered list of names and values, so the checks by index pin the
    // positions as well as the content.
    const auto f = store.record().to_fields();
    ASSERT_EQ(f.size(), 42u);
    EXPECT_EQ(f[0].first, "version");
    EXPECT_EQ(f[0].second, "1.0.0");
    EXPECT_EQ(f[1].first, "player_name");
    EXPECT_EQ(f[2].second, "Affiliate");
    EXPECT_EQ(f[7].first, "cities_traveled");
    EXPECT_TRUE(f[7].second.is_array());
    EXPECT_EQ(f[15].first, "new_message");
    EXPECT_EQ(f[16].first, "start_first_run");
    EXPECT_EQ(f[41].first, "vq_horse_failed");
    EXPECT_EQ(store.max_scores, 10);
    EXPECT_TRUE(store.get_player_UID().empty());

    // The run score is the one record, refilled each time.
    store.set_player_name("Tamale");
    // The reference stays valid across calls: the second call returns the same address, and the
    // new score of 777 shows through the first reference.
    game::RunScore& a = store.generate_run_score();
    EXPECT_EQ(a.score, 0);
    EXPECT_EQ(a.player_name, "Tamale");
    EXPECT_EQ(&store.generate_run_score(777), &a);
    EXPECT_EQ(a.score, 777);

    // Positions 12, 40 and -1 fall back to VQicon, the same picture as position 0, so an odd index
    // still gives a usable path.
    const std::pair<int64_t, const char*> icons[] = {{0, "VQicon"},  {11, "USA"},    {12, "VQicon"},
                                                     {40, "VQicon"}, {-1, "VQicon"}, {4, "Diablo"}};
    for (const auto& [i, name] : icons) EXPECT_EQ(store.get_icon(i), std::string("ProfilePictures/") + name + ".png") << i;
    // The path climbs from this source file through tests/game and tests to the top directory, so
    // every listed picture name must have its file under resources.
    for (auto n : game::PlayerData::profile_pictures())
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                                            "resources/ProfilePictures" / (std::string(n) + ".png")))
            << n;

    // Nothing is open before a sign-in: saving and publishing write nothing and leave the record.
    store.count_finished_run(5);
    store.save_player_data();
    store.update_highest_score();
    EXPECT_FALSE(store.profile_loaded());
    EXPECT_EQ(store.record().highest_score, 5);
    EXPECT_EQ(store.record().runs_completed, 1);
}
