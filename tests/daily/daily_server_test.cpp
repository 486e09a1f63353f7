// velquor-cloud's daily challenge over real HTTP on 127.0.0.1, with its velquor-verify processes and a real
// SQLite file: only runs the checker plays to the score they claim reach the board, once per player and
// day, and not as another player's copy; forged posts are refused with a reason and leave nothing behind;
// no client writes the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Bots.h"
#include "Driver.h"
#include "RunLog.h"
#include "cloud/daily/DailyApi.h"
#include "game/accounts/DailyChallenge.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

using json = nlohmann::json;

constexpr const char* TODAY = "2026-12-30";
constexpr const char* YESTERDAY = "2026-12-29";
constexpr int64_t MIDNIGHT = 1798588800;  // TODAY at 00:00 UTC
using ServerClock = std::shared_ptr<std::atomic<int64_t>>;
ServerClock clock_at(int64_t t) { return std::make_shared<std::atomic<int64_t>>(t); }

const game::Content& content() {
    static const game::Content c = *game::load_embedded_content().content;
    return c;
}

struct Played {
    std::string log;
    int64_t score = 0;
};

Played daily_run(const std::string& day, const std::string& bot) {
    headless::ScratchDataDir dir;
    Played p;
    auto out = sim::play_daily(day, bot, content(), dir.path(), &p.log);
    EXPECT_TRUE(out.finished) << out.stuck;
    p.score = out.score;
    return p;
}

HttpAnswer post(TestServer& s, const json& body, const std::string& token) {
    std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    return http_request(s.port(), "POST", "/velquor/daily/v1/submit", body.dump(), headers);
}

json board(TestServer& s, const std::string& token = "", const std::string& day = TODAY) {
    std::map<std::string, std::string> headers;
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    auto a = http_request(s.port(), "GET", "/velquor/daily/v1/board?day=" + day, "", headers);
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The server's clock stands at noon of TODAY unless the test moves it.
TestServer daily_server(std::string verifier = VELQUOR_VERIFY, ServerClock clock = clock_at(MIDNIGHT + 12 * 3600)) {
    return TestServer([verifier, clock](Settings& s) {
        s.verifier = verifier;
        s.verifiers = 2;
        s.daily_clock = [clock] { return clock->load(); };
    });
}

TEST(DailyServer, VerifiedRunsAreRankedAndForgedOnesAreRefusedWithNothingWritten) {
    TestServer s = daily_server();
    Account alice = s.sign_up("alice@example.com"), bob = s.sign_up("bob@example.com"), mallory = s.sign_up("mallory@example.com"),
            eve = s.sign_up("eve@example.com");
    ASSERT_EQ(s.doc("PATCH", "player_profiles/" + alice.uid,
                    R"({"fields":{"player_name":{"stringValue":"Alice"},"icon_index":{"integerValue":"3"}}})", alice.id_token)
                  .status,
              200u);
    EXPECT_EQ(board(s)["players"], 0);

    const Played greedy = daily_run(TODAY, "greedy"), travel = daily_run(TODAY, "travel"), yesterday = daily_run("2026-12-29", "greedy"),
                 tomorrow = daily_run("2026-12-31", "travel");
    ASSERT_GT(greedy.score, travel.score);

    // The forgeries, each by mallory, who has posted nothing yet.
    auto edit = [&](auto change) {
        auto lines = lines_of(greedy.log);
        change(lines);
        return join(lines);
    };
    auto first_with = [](std::vector<std::string>& lines, const std::string& what) {
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return i;
        return size_t(0);
    };
    std::string header_seed = lines_of(greedy.log)[0];
    const std::string seed_text = std::to_string(game::daily_seed(TODAY));
    header_seed.replace(header_seed.find(seed_text), seed_text.size(), std::to_string(game::daily_seed(TODAY) + 1));
    struct Forgery {
        const char* name;
        json body;
        unsigned status;
        const char* message;
    } forgeries[] = {
        {"an edited score", {{"day", TODAY}, {"score", greedy.score * 2}, {"log", greedy.log}}, 400, "not the"},
        {"an impossible trade: the same purchase confirmed twice",
         {{"day", TODAY},
          {"score", greedy.score},
          {"log", edit([&](auto& l) {
               size_t i = first_with(l, "ButtonConfirm");
               l.insert(l.begin() + i, l[i]);
           })}},
         400,
         "was not possible"},
        {"a wrong seed", {{"day", TODAY}, {"score", greedy.score}, {"log", edit([&](auto& l) { l[0] = header_seed; })}}, 400, "seed"},
        {"yesterday's log as today's", {{"day", TODAY}, {"score", yesterday.score}, {"log", yesterday.log}}, 400, "of 2026-12-29, not of"},
        {"yesterday's log for yesterday", {{"day", "2026-12-29"}, {"score", yesterday.score}, {"log", yesterday.log}}, 400, "only today"},
        {"tomorrow's log, played ahead", {{"day", "2026-12-31"}, {"score", tomorrow.score}, {"log", tomorrow.log}}, 400, "only today"},
        {"a slider set past its end: the driver would clamp it to an honest trade",
         {{"day", TODAY},
          {"score", greedy.score},
          {"log", edit([&](auto& l) {
               size_t i = first_with(l, "\"value\":100");
               l[i].replace(l[i].find("\"value\":100"), 11, "\"value\":101");
           })}},
         400,
         "the slider goes from 1 to 100 in whole steps, not to 101"},
        {"a run cut short", {{"day", TODAY}, {"score", greedy.score}, {"log", edit([](auto& l) { l.pop_back(); })}}, 400, "reach its end"},
        {"a developer key for cash",
         {{"day", TODAY}, {"score", greedy.score}, {"log", edit([](auto& l) { l.insert(l.begin() + 1, R"({"cmd":"key","key":"3"})"); })}},
         400,
         "not an input of a daily run"},
        {"an input after the end",
         {{"day", TODAY}, {"score", greedy.score}, {"log", edit([](auto& l) { l.push_back(R"({"cmd":"press","path":"ButtonTravel"})"); })}},
         400,
         "already ended"},
        {"not a log", {{"day", TODAY}, {"score", 1}, {"log", "hello"}}, 400, "Not a run log"},
        {"no log", {{"day", TODAY}, {"score", 1}}, 400, "daily post is"},
        {"a log of many megabytes", {{"day", TODAY}, {"score", 1}, {"log", std::string(3 << 20, ' ')}}, 413, ""},
    };
    for (const auto& f : forgeries) {
        auto a = post(s, f.body, mallory.id_token);
        EXPECT_EQ(a.status, f.status) << f.name << ": " << a.body;
        EXPECT_NE(a.body.find(f.message), std::string::npos) << f.name << ": " << a.body;
    }
    EXPECT_EQ(post(s, {{"day", TODAY}, {"score", greedy.score}, {"log", greedy.log}}, "").status, 401u);
    EXPECT_EQ(s.doc("GET", std::string("daily_leaderboard/") + TODAY + "_" + mallory.uid).status, 404u);
    EXPECT_EQ(board(s)["players"], 0) << "nothing forged reached the board";

    // The honest runs: checked, written, ranked by score.
    auto a = post(s, {{"day", TODAY}, {"score", travel.score}, {"log", travel.log}}, bob.id_token);
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(a.json()["rank"], 1);
    a = post(s, {{"day", TODAY}, {"score", greedy.score}, {"log", greedy.log}}, alice.id_token);
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(a.json()["rank"], 1);
    EXPECT_EQ(a.json()["players"], 2);
    // Once a day: the same run again, or another, is refused.
    a = post(s, {{"day", TODAY}, {"score", travel.score}, {"log", travel.log}}, alice.id_token);
    EXPECT_EQ(a.status, 409u);
    EXPECT_EQ(a.error_status(), "ALREADY_EXISTS");
    // Alice's run posted by another player, as it is and with its lines' keys in another order.
    std::string reordered = greedy.log;
    for (size_t at; (at = reordered.find(R"({"cmd":"press","path":)")) != std::string::npos;) {
        const size_t end = reordered.find('}', at);
        const std::string path = reordered.substr(at + 22, end - at - 22);
        reordered.replace(at, end - at + 1, "{ \"path\": " + path + ", \"cmd\": \"press\" }");
    }
    for (const std::string& copy : {greedy.log, reordered}) {
        a = post(s, {{"day", TODAY}, {"score", greedy.score}, {"log", copy}}, eve.id_token);
        EXPECT_EQ(a.status, 400u) << a.body;
        EXPECT_NE(a.body.find("another player posted this very run today"), std::string::npos) << a.body;
    }
    EXPECT_EQ(s.doc("GET", std::string("daily_leaderboard/") + TODAY + "_" + eve.uid).status, 404u);

    auto check_board = [&] {
        json b = board(s, bob.id_token);
        EXPECT_EQ(b["players"], 2);
        ASSERT_EQ(b["top"].size(), 2u);
        EXPECT_EQ(b["top"][0]["player_name"], "Alice");
        EXPECT_EQ(b["top"][0]["icon_index"], 3);
        EXPECT_EQ(b["top"][0]["score"], greedy.score);
        EXPECT_EQ(b["top"][1]["score"], travel.score);
        EXPECT_EQ(b["you"]["rank"], 2);
        EXPECT_FALSE(board(s).contains("you")) << "no token, no rank";
    };
    check_board();

    // The board is readable as documents, and no client may write it, not even its own entry.
    const std::string entry = std::string("daily_leaderboard/") + TODAY + "_" + alice.uid;
    a = s.doc("GET", entry);
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(a.json()["fields"]["score"]["integerValue"], std::to_string(greedy.score));
    // Nothing of the run's inputs is kept where a player could read it back.
    EXPECT_EQ(a.body.find("ButtonTravel"), std::string::npos) << a.body;
    EXPECT_EQ(board(s).dump().find("uid"), std::string::npos);
    EXPECT_EQ(s.doc("PATCH", entry, R"({"fields":{"score":{"integerValue":"999999999999"}}})", alice.id_token).status, 403u);
    EXPECT_EQ(s.doc("DELETE", entry, "", alice.id_token).status, 403u);
    EXPECT_EQ(s.doc("POST", std::string("daily_leaderboard?documentId=") + TODAY + "_" + mallory.uid,
                    R"({"fields":{"score":{"integerValue":"1"}}})", mallory.id_token)
                  .status,
              403u);
    const json commit = {{"writes",
                          {{{"update",
                             {{"name", "projects/demo-velquor/databases/(default)/documents/daily_leaderboard/" + std::string(TODAY) + "_" + mallory.uid},
                              {"fields", {{"score", {{"integerValue", "1"}}}}}}}}}}};
    EXPECT_EQ(s.doc("POST", ":commit", commit.dump(), mallory.id_token).status, 403u);
    // Nobody lists the day's entries, nor reads which runs were posted.
    const json list_daily = {{"structuredQuery", {{"from", {{{"collectionId", "daily_leaderboard"}}}}, {"limit", 10}}}};
    EXPECT_EQ(s.doc("POST", ":runQuery", list_daily.dump(), mallory.id_token).status, 403u);
    const json list_runs = {{"structuredQuery", {{"from", {{{"collectionId", DailyApi::RUNS}}}}, {"limit", 10}}}};
    EXPECT_EQ(s.doc("POST", ":runQuery", list_runs.dump(), alice.id_token).status, 403u);
    EXPECT_EQ(s.doc("PATCH", std::string("daily_leaderboard/") + TODAY + "_" + mallory.uid,
                    R"({"fields":{"score":{"integerValue":"1"}}})", mallory.id_token)
                  .status,
              403u);

    // Written durably: a restarted server reads the day's board back from its database.
    s.restart();
    check_board();
}

// One post at a time per player: copies of a run sent at once are not all queued for checking, and one
// of them, no more, reaches the board; nor more than one of a run sent at once by several players.
TEST(DailyServer, PostsSentAtOnceByOnePlayerWriteOneEntry) {
    TestServer s = daily_server();
    Account alice = s.sign_up("alice@example.com");
    const Played run = daily_run(TODAY, "greedy");
    std::vector<unsigned> statuses(6);
    std::vector<std::thread> posts;
    for (size_t i = 0; i < statuses.size(); ++i)
        posts.emplace_back([&, i] { statuses[i] = post(s, {{"day", TODAY}, {"score", run.score}, {"log", run.log}}, alice.id_token).status; });
    for (auto& t : posts) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200u), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409u), long(statuses.size()) - 1);
    EXPECT_EQ(board(s)["players"], 1);
    // Once answered, the player may post again (and is told the day is done).
    EXPECT_EQ(post(s, {{"day", TODAY}, {"score", run.score}, {"log", run.log}}, alice.id_token).error_status(), "ALREADY_EXISTS");

    // Another run, sent at once by six players: one of them is ranked, the others are refused as copies.
    const Played other = daily_run(TODAY, "planner");
    std::vector<Account> players;
    for (size_t i = 0; i < statuses.size(); ++i) players.push_back(s.sign_up("p" + std::to_string(i) + "@example.com"));
    posts.clear();
    for (size_t i = 0; i < statuses.size(); ++i)
        posts.emplace_back([&, i] { statuses[i] = post(s, {{"day", TODAY}, {"score", other.score}, {"log", other.log}}, players[i].id_token).status; });
    for (auto& t : posts) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200u), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400u), long(statuses.size()) - 1);
    EXPECT_EQ(board(s)["players"], 2);
}

// A run begun before midnight is its day's run however late it ends: posted within the grace after
// midnight it goes to that day's board, once per player, not as a copy; after the grace, or for any other
// day, it is refused.
TEST(DailyServer, YesterdaysRunIsRankedOnItsOwnBoardUntilTheGraceEnds) {
    ServerClock clock = clock_at(MIDNIGHT + 10 * 60);
    TestServer s = daily_server(VELQUOR_VERIFY, clock);
    Account alice = s.sign_up("alice@example.com"), bob = s.sign_up("bob@example.com"), carol = s.sign_up("carol@example.com"),
            mallory = s.sign_up("mallory@example.com");
    const Played late = daily_run(YESTERDAY, "greedy"), late_travel = daily_run(YESTERDAY, "travel"), today = daily_run(TODAY, "travel"),
                 older = daily_run("2026-12-28", "travel"), ahead = daily_run("2026-12-31", "travel");
    struct Refused {
        const char* name;
        json body;
        const char* message;
    } refused[] = {
        {"the day before yesterday",
         {{"day", "2026-12-28"}, {"score", older.score}, {"log", older.log}},
         "only today’s (2026-12-30) can be posted, and yesterday’s until 03:00 UTC."},
        {"tomorrow", {{"day", "2026-12-31"}, {"score", ahead.score}, {"log", ahead.log}}, "only today’s (2026-12-30)"},
        {"yesterday's log as today's", {{"day", TODAY}, {"score", late.score}, {"log", late.log}}, "of 2026-12-29, not of 2026-12-30"},
        {"today's log as yesterday's", {{"day", YESTERDAY}, {"score", today.score}, {"log", today.log}}, "of 2026-12-30, not of 2026-12-29"},
    };
    for (const auto& r : refused) {
        auto a = post(s, r.body, mallory.id_token);
        EXPECT_EQ(a.status, 400u) << r.name << ": " << a.body;
        EXPECT_NE(a.body.find(r.message), std::string::npos) << r.name << ": " << a.body;
    }

    // The grace's last second: on yesterday's board, not today's.
    clock->store(MIDNIGHT + DailyApi::LATE_POST_SECONDS - 1);
    auto a = post(s, {{"day", YESTERDAY}, {"score", late.score}, {"log", late.log}}, alice.id_token);
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(a.json()["day"], YESTERDAY);
    EXPECT_EQ(a.json()["rank"], 1);
    EXPECT_EQ(board(s, alice.id_token, YESTERDAY)["you"]["rank"], 1);
    EXPECT_EQ(board(s)["players"], 0) << "today's board holds nothing of yesterday";
    // Still once per player and day, and no copies.
    a = post(s, {{"day", YESTERDAY}, {"score", late_travel.score}, {"log", late_travel.log}}, alice.id_token);
    EXPECT_EQ(a.error_status(), "ALREADY_EXISTS") << a.body;
    a = post(s, {{"day", YESTERDAY}, {"score", late.score}, {"log", late.log}}, bob.id_token);
    EXPECT_NE(a.body.find("another player posted this very run for 2026-12-29,"), std::string::npos) << a.body;
    // Today's run is another day's: the same player posts it too.
    a = post(s, {{"day", TODAY}, {"score", today.score}, {"log", today.log}}, alice.id_token);
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(board(s)["players"], 1);

    // The grace over, yesterday's board is final.
    clock->store(MIDNIGHT + DailyApi::LATE_POST_SECONDS);
    a = post(s, {{"day", YESTERDAY}, {"score", late_travel.score}, {"log", late_travel.log}}, carol.id_token);
    EXPECT_EQ(a.status, 400u) << a.body;
    EXPECT_NE(a.body.find("only today’s (2026-12-30)"), std::string::npos) << a.body;
    EXPECT_EQ(board(s, "", YESTERDAY)["players"], 1);
}

// The game's side of a run begun at 23:50 and ended at 00:20: it posts the day the run began, and says
// which board the score went to.
TEST(DailyServer, ARunPlayedAcrossMidnightIsPostedForTheDayItBegan) {
    ServerClock clock = clock_at(MIDNIGHT - 10 * 60);
    TestServer s = daily_server(VELQUOR_VERIFY, clock);
    headless::ScratchDataDir dir;
    headless::Options o;
    o.seed = 5;
    o.data_dir = dir.path();
    o.auth_url = o.firestore_url = "http://127.0.0.1:" + std::to_string(s.port());
    o.probe_url = o.auth_url + "/health";
    o.read_environment = false;
    headless::Driver d(o, content());
    auto ok = [&](const json& command) {
        json answer = d.handle(command);
        EXPECT_TRUE(answer.value("ok", false)) << command.dump() << " → " << answer.dump();
        return answer;
    };
    auto press = [&](const std::string& path) { ok({{"cmd", "press"}, {"path", path}}); };
    auto shown = [&](const std::string& path) { return d.handle({{"cmd", "tree"}, {"path", path}})["tree"].value("shown", false); };
    auto settle = [&](const std::function<bool()>& check) {
        for (int i = 0; i < 40 && !check(); ++i) ok({{"cmd", "wait"}, {"seconds", 0.5}});
        return check();
    };
    ASSERT_TRUE(settle([&] { return !d.handle({{"cmd", "tree"}, {"path", "Login/Buttons/ButtonSignup"}})["tree"].value("disabled", true); }));
    press("Login/Buttons/ButtonSignup");
    for (auto [field, text] : {std::pair{"Email", "night@example.com"}, {"UserName", "NightOwl"}, {"Password", "secret123"},
                               {"ConfirmPassword", "secret123"}})
        ok({{"cmd", "type"}, {"path", std::string("Login/") + field + "Container/" + field + "LineEdit"}, {"text", text}});
    press("Login/Buttons/ButtonCreate");
    ASSERT_TRUE(settle([&] { return shown("Login/Buttons/ButtonVirified"); }));
    ASSERT_EQ(http_request(s.port(), "GET", "/__/auth/action?mode=verifyEmail&oobCode=" + s.latest_code("verifyEmail")).status, 200u);
    press("Login/Buttons/ButtonVirified");
    ASSERT_TRUE(settle([&] { return shown("StartMenu/DailyPanel/DailyButton") && !shown("Login"); }));

    game::DailyChallenge& daily = d.game().daily();
    daily.set_today(YESTERDAY);
    press("StartMenu/DailyPanel/DailyButton");
    const auto& run = d.game().global();
    for (int day = 1; day < run.total_days(); ++day) {
        if (day == 15) {
            daily.set_today(TODAY);
            clock->store(MIDNIGHT + 20 * 60);
        }
        press("ButtonTravel");
        press("TravelButton" + std::to_string(1 + day % 3));
        for (const char* popup : {"AutoSellPopup/CloseAutosSellButton", "ThreatPopup/HideButton", "ThreatPopup/DIYButton", "ThreatPopup/ThreatCloseButton"})
            d.handle({{"cmd", "press"}, {"path", popup}});
    }
    press("ButtonFinish");
    press("CashOutConfirm");
    ASSERT_TRUE(run.finished());
    ASSERT_TRUE(settle([&] { return daily.post_state() != game::DailyChallenge::Post::Sending; }));
    EXPECT_EQ(daily.post_message(), "Your daily score is on the board of 2026-12-29.");
    EXPECT_EQ(board(s, "", YESTERDAY)["players"], 1);
    EXPECT_EQ(board(s)["players"], 0);
    // The day played is the day begun: today's run is still to play, and the streak counts yesterday.
    EXPECT_FALSE(daily.played_today());
    EXPECT_EQ(daily.streak(), 1);
}

// Every refused post cost a checker its time: after ten in a day, a player's posts are not checked at all
// until the next day, not even an honest one; posts for yesterday and today in turns count alike.
TEST(DailyServer, APlayerRefusedTenTimesIsNotCheckedAgainThatDay) {
    TestServer s = daily_server(VELQUOR_VERIFY, clock_at(MIDNIGHT + 3600));
    Account mallory = s.sign_up("mallory@example.com");
    const Played run = daily_run(TODAY, "travel"), late = daily_run(YESTERDAY, "travel");
    for (int i = 0; i < DailyApi::REFUSALS_A_DAY; ++i) {
        const Played& p = i % 2 ? late : run;
        ASSERT_EQ(post(s, {{"day", i % 2 ? YESTERDAY : TODAY}, {"score", p.score + 1 + i}, {"log", p.log}}, mallory.id_token).status, 400u)
            << i;
    }
    auto a = post(s, {{"day", TODAY}, {"score", run.score}, {"log", run.log}}, mallory.id_token);
    EXPECT_EQ(a.status, 429u) << a.body;
    EXPECT_NE(a.body.find("Too many of your posts were refused today"), std::string::npos) << a.body;
    EXPECT_EQ(board(s)["players"], 0);
}

TEST(DailyServer, WithoutAWorkingCheckerNothingIsWritten) {
    TestServer s = daily_server("/nonexistent/velquor-verify");
    Account alice = s.sign_up("alice@example.com");
    const Played run = daily_run(TODAY, "travel");
    auto a = post(s, {{"day", TODAY}, {"score", run.score}, {"log", run.log}}, alice.id_token);
    EXPECT_EQ(a.status, 503u) << a.body;
    EXPECT_EQ(board(s)["players"], 0);
}

TEST(DailyServer, TheServersDayIsTheGamesDay) {
    for (int64_t t : {int64_t(0), int64_t(951782400), int64_t(1798675199), int64_t(1798675200), int64_t(4102444799)})
        EXPECT_EQ(utc_day_of(t), game::utc_day(t)) << t;
}

}  // namespace
}  // namespace velquor::cloud::test
