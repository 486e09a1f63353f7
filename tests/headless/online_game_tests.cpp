// The whole online game through the headless driver against a real velquor-cloud on 127.0.0.1 (its data
// in a temp folder): sign-up, the verification mail from the outbox, sign-in, a run that publishes the
// highest score, the online tab, a report, sign-out, a second account, a restart from user.auth, and a
// server that dies mid-game. Then the account half against Firebase's own Auth emulator.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>

#include "CloudPeers.h"
#include "CloudSuite.h"
#include "Driver.h"
#include "TestServer.h"
#include "game/accounts/PlayerData.h"
#include "game/run/TextRules.h"
#include "platform/DataDir.h"

using platform::Json;

namespace {

// Drives complete games against the suite's server. The helpers take the driver as an argument
// because a test may start a second game on the same data folder. Requests are answered only as
// the virtual clock moves, so a check on anything that needs the server goes through settle() or
// follows a wait().
class OnlineGame : public CloudSuite {
protected:
    // A game on its own data folder whose account and document requests go to url.
    std::unique_ptr<headless::Driver> start(const std::filesystem::path& data, const std::string& url = {}) {
        auto loaded = game::load_embedded_content();
        headless::Options o;
        o.seed = 7;
        o.data_dir = data;
        // One address serves for the probe, the accounts and the documents; a test that needs them
        // apart fills in its own Options.
        o.probe_url = (url.empty() ? server->url() : url) + "/health";
        o.auth_url = url.empty() ? server->url() : url;
        o.firestore_url = o.auth_url;
        o.network_wait = 5.0;
        o.read_environment = false;
        // The content is moved into the driver, so nothing may be read from loaded.content after
        // this.
        return std::make_unique<headless::Driver>(o, std::move(*loaded.content));
    }

    // A refused command fails the test with the command and its answer, but does not stop it: the
    // answer is returned either way and the caller goes on.
    static Json ok(headless::Driver& d, const Json& command) {
        Json answer = d.handle(command);
        EXPECT_EQ(answer.value("ok", false), true) << command.dump() << " → " << answer.dump();
        return answer;
    }
    static void press(headless::Driver& d, const std::string& path) { ok(d, {{"cmd", "press"}, {"path", path}}); }
    static void type(headless::Driver& d, const std::string& path, const std::string& text) {
        ok(d, {{"cmd", "type"}, {"path", path}, {"text", text}});
    }
    static void wait(headless::Driver& d, double seconds) { ok(d, {{"cmd", "wait"}, {"seconds", seconds}}); }
    static Json tree(headless::Driver& d, const std::string& path) { return ok(d, {{"cmd", "tree"}, {"path", path}})["tree"]; }
    // An answer without a "shown" field counts as hidden.
    static bool shown(headless::Driver& d, const std::string& path) { return tree(d, path).value("shown", false); }
    static std::string text(headless::Driver& d, const std::string& path) { return tree(d, path).value("text", std::string{}); }
    static Json state(headless::Driver& d) { return ok(d, {{"cmd", "state"}})["state"]; }
    static std::vector<std::string> log(headless::Driver& d) { return ok(d, {{"cmd", "log"}})["lines"].get<std::vector<std::string>>(); }

    // Waits (on the virtual clock, answers delivered between) until the check holds or a bound passes.
    static bool settle(headless::Driver& d, const std::function<bool()>& check, double seconds = 20) {
        // The check comes before each wait, so a condition that already holds costs no virtual
        // time. With the default bound of 20 seconds there are at most 40 waits of half a second.
        for (double t = 0; t < seconds; t += 0.5) {
            if (check()) return true;
            wait(d, 0.5);
        }
        // One more look, for what the last wait delivered. The result has to be asserted by the
        // caller; running out of time fails nothing by itself.
        return check();
    }

    // Hides the base class's function of the same name, so the call inside has to be qualified.
    static std::string fresh_email() { return CloudSuite::fresh_email("headless"); }

    // Sign-up to a verified sign-in: the screen's own steps, the link from the outbox in between.
    static void sign_up_and_verify(headless::Driver& d, const std::string& email, const std::string& name) {
        // The sign-up button stays disabled until the game has found its connection; a missing
        // field is read as disabled too. An ASSERT in this helper leaves only the helper, so the
        // calling test carries on after a failure here.
        ASSERT_TRUE(settle(d, [&] { return !tree(d, "Login/Buttons/ButtonSignup").value("disabled", true); }));
        press(d, "Login/Buttons/ButtonSignup");
        type(d, "Login/EmailContainer/EmailLineEdit", email);
        type(d, "Login/UserNameContainer/UserNameLineEdit", name);
        type(d, "Login/PasswordContainer/PasswordLineEdit", "secret123");
        type(d, "Login/ConfirmPasswordContainer/ConfirmPasswordLineEdit", "secret123");
        press(d, "Login/Buttons/ButtonCreate");
        // The account is made by the server, so the verification view comes only after some
        // virtual time.
        ASSERT_TRUE(settle(d, [&] { return shown(d, "Login/Buttons/ButtonVirified"); })) << Json(log(d)).dump();
        EXPECT_TRUE(shown(d, "Login/LabelEmailMessage"));
        EXPECT_EQ(text(d, "Login/EmailContainer/EmailLineEdit"), "") << "the fields are emptied";

        auto code = server->mail_code(email, "verifyEmail");
        ASSERT_TRUE(code);
        // Opening the link verifies the address on the server alone. The game learns of it when
        // the button below makes it ask again.
        auto r = plain_request("GET", server->url() + "/__/auth/action?mode=verifyEmail&oobCode=" + *code);
        ASSERT_EQ(r.status, 200);
        press(d, "Login/Buttons/ButtonVirified");
        // Both halves are needed: the start menu has to be there and the login screen gone from in
        // front of it.
        ASSERT_TRUE(settle(d, [&] { return shown(d, "StartMenu/MenuButtons/StartRunButton") && !shown(d, "Login"); }))
            << Json(log(d)).dump();
    }

    // A run to the last day with cash to spare, cashed out; a loaded profile skips the run's name.
    static void finish_a_run(headless::Driver& d) {
        press(d, "StartMenu/MenuButtons/StartRunButton");
        // The two key commands replace travelling day by day. ButtonFinish belongs to the last
        // day, so the press below also proves that the run got there.
        ok(d, {{"cmd", "key"}, {"key", "3"}});
        ok(d, {{"cmd", "key"}, {"key", "L"}});
        press(d, "ButtonBar/ButtonFinish");
        press(d, "CashOutConfirm");
        EXPECT_FALSE(shown(d, "VBoxEndRun")) << "no run name with a loaded profile";
        press(d, "ExitRun");
    }
};

// One long session in which each part uses what the one before left: the run needs the profile,
// the leaderboard row needs the run's score, the report needs the row, and the sign-out needs the
// saved file to remove.
TEST_F(OnlineGame, SignUpVerifyPlayPublishReportAndSignOut) {
    TempDir data;
    auto d = start(data.path());
    const std::string email = fresh_email();
    sign_up_and_verify(*d, email, "HeadlessHero");

    Json s = state(*d);
    const std::string uid = s.value("player_UID", "");
    EXPECT_FALSE(uid.empty());
    EXPECT_TRUE(s.value("profile_loaded", false));
    EXPECT_FALSE(shown(*d, "StartMenu/LinkButton_Login"));
    const auto auth = data.path() / "user.auth";
    struct stat st {};
    // stat() gives the permission bits. The mask strips the file type, and 0600 means that only
    // the owner can read or write the saved sign-in.
    ASSERT_EQ(::stat(auth.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string saved = *platform::DataDir(data.path()).read("user.auth");
    // The file may keep what is needed to sign in again, but not the password as it was typed.
    EXPECT_EQ(saved.find("secret123"), std::string::npos);

    finish_a_run(*d);
    // The int64_t default also sets the type that value() returns; a plain 0 would read the score
    // as an int.
    const int64_t best = state(*d)["player_data"].value("highest_score", int64_t{0});
    EXPECT_GT(best, 0);
    // The online tab fills from the leaderboard collection once the score is published.
    press(*d, "StartMenu/MenuButtons/LeaderboardsButton");
    // Publishing and loading both take server answers, so the list is polled until its first row
    // exists.
    ASSERT_TRUE(settle(*d, [&] {
        // The list is held in a named variable because looping over a member of the temporary
        // would leave the loop with a reference to a destroyed object.
        const Json list = tree(*d, "LeaderBoardContainer");
        for (const auto& row : list["children"])
            if (row.value("name", "") == "HighScore") return true;
        return false;
    })) << Json(log(*d)).dump();
    const size_t count = tree(*d, "LeaderBoardContainer")["children"].size();
    // Stays -1 when no row carries the player's name, which the assertion after the loop catches.
    // The board may hold other accounts' scores, so the row's place is looked up and not assumed.
    int my_index = -1;
    for (size_t i = 0; i < count; ++i) {
        // Paths count rows from 0 and the screen counts from 1: HighScore[0] has to show "#1".
        const std::string p = "LeaderBoardContainer/HighScore[" + std::to_string(i) + "]";
        if (text(*d, p + "/L_Name") != "HeadlessHero") continue;
        my_index = static_cast<int>(i);
        // The row shows the score grouped, so a score of 1234567 is expected as "1,234,567".
        EXPECT_EQ(text(*d, p + "/L_Score"), game::comma_sep(best));
        EXPECT_EQ(text(*d, p + "/Label_ScorePosition"), "#" + std::to_string(i + 1));
    }
    ASSERT_GE(my_index, 0);

    // A report from the row: the form, once, then the thanks view.
    const std::string row = "LeaderBoardContainer/HighScore[" + std::to_string(my_index) + "]";
    press(*d, row + "/Button");
    press(*d, row + "/ButtonReport");
    ok(*d, {{"cmd", "toggle"}, {"path", row + "/CheckBoxOther"}});
    press(*d, row + "/ButtonSubmitReport");
    EXPECT_TRUE(shown(*d, row + "/VBoxContainerThanks"));
    press(*d, row + "/ButtonClose");
    // Gives the report's request time to be answered before the sign-out begins.
    wait(*d, 1);

    // Sign-out: the saved sign-in goes, and the game restarts at the login screen.
    press(*d, "LeaderBoardMenu/ButtonRow/BackButton");
    press(*d, "TitleBar/ProfileButton");
    press(*d, "UserProfile/LinkButtonSignOut");
    press(*d, "UserProfile/ButtonYes");
    wait(*d, 1);
    EXPECT_FALSE(std::filesystem::exists(auth));
    EXPECT_TRUE(shown(*d, "Login/Buttons/ButtonLogin"));
    // The default "x" makes a missing field fail; only a field that is present and empty passes.
    EXPECT_EQ(state(*d).value("player_UID", "x"), "");
}
// Two accounts follow each other in one driver, so anything kept in memory across the sign-out
// would turn up in the second profile or be written to the first account's documents. The test
// looks in both places: the game's state after the sign-out, and the server's documents at the
// end.
TEST_F(OnlineGame, ASecondAccountInTheSameProcessSeesNothingOfTheFirstAndNeverWritesIt) {
    TempDir data;
    auto d = start(data.path());
    const std::string first_email = fresh_email();
    sign_up_and_verify(*d, first_email, "FirstOne");
    const std::string first = state(*d).value("player_UID", "");
    finish_a_run(*d);
    // A copy, taken while the first account is still signed in, because the sign-out resets
    // player_data. Its score is compared with the server's at the end.
    const Json first_profile = state(*d)["player_data"];
    // With a score of 0 the checks for a reset to 0 further down would pass without proving
    // anything.
    ASSERT_GT(first_profile.value("highest_score", int64_t{0}), 0);

    press(*d, "TitleBar/ProfileButton");
    press(*d, "UserProfile/LinkButtonSignOut");
    press(*d, "UserProfile/ButtonYes");
    wait(*d, 1);
    ASSERT_TRUE(shown(*d, "Login/Buttons/ButtonSignup"));
    EXPECT_EQ(state(*d)["player_data"]["player_name"], "VelqPlayer") << "nothing of the first account stays in memory";
    EXPECT_EQ(state(*d)["player_data"]["highest_score"], 0);

    sign_up_and_verify(*d, fresh_email(), "SecondOne");
    Json s = state(*d);
    // Documents are filed under the UID, so two accounts sharing one would share their documents
    // as well.
    EXPECT_NE(s.value("player_UID", ""), first);
    EXPECT_EQ(s["player_data"]["player_name"], "SecondOne");
    EXPECT_EQ(s["player_data"]["highest_score"], 0);
    // Leaving the profile page publishes and saves: into the second account's documents only.
    press(*d, "TitleBar/ProfileButton");
    press(*d, "UserProfile/ButtonUPBack");
    // Lets the writes reach the server first; read too early, the documents would look untouched
    // whatever the game had sent.
    wait(*d, 2);

    // The first account's documents, read with its own sign-in, are as it left them.
    auto in = plain_request("POST", server->url() + "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k",
                            Json{{"email", first_email}, {"password", "secret123"}, {"returnSecureToken", true}}.dump(),
                            {{"Content-Type", "application/json"}});
    // The first account's own token, used to read its documents directly without going through the
    // game.
    auto token = platform::parse_json(in.body)->value("idToken", "");
    const std::string docs = server->url() + "/v1/projects/demo-velquor/databases/(default)/documents/";
    for (const char* collection : {"player_profiles", "leaderboard"}) {
        auto r = plain_request("GET", docs + collection + "/" + first, "", {{"Authorization", "Bearer " + token}});
        ASSERT_EQ(r.status, 200) << r.body;
        // Firestore wraps each value in an object named for its type, hence the "stringValue" step
        // below.
        auto fields = (*platform::parse_json(r.body))["fields"];
        EXPECT_EQ(fields["player_name"]["stringValue"], "FirstOne") << collection;
    }
    // Read without a token this time: the leaderboard is open to everyone.
    auto board = plain_request("GET", docs + "leaderboard/" + first);
    // Firestore's JSON carries integers as strings, so the expected score is turned into text.
    EXPECT_EQ((*platform::parse_json(board.body))["fields"]["score"]["integerValue"],
              std::to_string(first_profile.value("highest_score", int64_t{0})));
}

TEST_F(OnlineGame, ARestartSignsInFromTheSavedFile) {
    TempDir data;
    std::string uid;
    {
        // The block ends the first driver before the second opens the same folder. Only what was
        // written to disk and to the server passes between them.
        auto d = start(data.path());
        sign_up_and_verify(*d, fresh_email(), "ComeBack");
        uid = state(*d).value("player_UID", "");
        ok(*d, {{"cmd", "quit"}});
    }
    auto d = start(data.path());
    // The start menu under the loading panel until the first probe lets the saved sign-in go.
    EXPECT_TRUE(shown(*d, "Main/PanelLoading"));
    EXPECT_FALSE(shown(*d, "Login"));
    // The panel goes once the saved sign-in has been accepted, and the UID is known from then on.
    // The profile is a separate request and may arrive later, so it gets a wait of its own.
    ASSERT_TRUE(settle(*d, [&] { return !shown(*d, "Main/PanelLoading"); })) << Json(log(*d)).dump();
    EXPECT_EQ(state(*d).value("player_UID", ""), uid);
    ASSERT_TRUE(settle(*d, [&] { return state(*d).value("profile_loaded", false); }));
    EXPECT_EQ(state(*d)["player_data"]["player_name"], "ComeBack") << "read back from the database";
    EXPECT_FALSE(shown(*d, "StartMenu/LinkButton_Login"));
}

TEST_F(OnlineGame, ASavedSignInWithNoConnectionOffersTheOfflineGameAndSignsInWhenItComes) {
    TempDir data;
    std::string uid;
    {
        // Leaves a saved sign-in behind, this time without a quit command before the driver is
        // destroyed.
        auto d = start(data.path());
        sign_up_and_verify(*d, fresh_email(), "Patient");
        uid = state(*d).value("player_UID", "");
    }
    // The probe's site hangs up on every request for a while, then answers.
    std::atomic<bool> up{false};
    // The handler reads the flag while the test changes it, so the flag is atomic. It is declared
    // before the site and therefore outlives it.
    TestServer site([&](const std::string&) {
        return up ? TestServer::answer(200, "ok") : TestServer::Reply{TestServer::Reply::Kind::Close, ""};
    });
    auto loaded = game::load_embedded_content();
    headless::Options o;
    o.seed = 7;
    o.data_dir = data.path();
    // Only the probe's address fails. The account server is up all along, so whatever the game
    // believes about its connection comes from the probe.
    o.probe_url = site.url("/");
    o.auth_url = o.firestore_url = server->url();
    o.read_environment = false;
    headless::Driver d(o, std::move(*loaded.content));
    // Twelve virtual seconds of failed probes, after which the panel offers the offline game
    // instead of only waiting.
    wait(d, 12);
    EXPECT_TRUE(shown(d, "Main/PanelLoading"));
    EXPECT_TRUE(shown(d, "Main/PanelLoading/ButtonPlayOffline"));
    EXPECT_NE(text(d, "Main/PanelLoading/LoadingLabel").find("No connection"), std::string::npos);
    press(d, "Main/PanelLoading/ButtonPlayOffline");
    EXPECT_FALSE(shown(d, "Main/PanelLoading"));
    press(d, "StartMenu/MenuButtons/StartRunButton");
    press(d, "ButtonBar/ButtonMenu");  // back to the start menu, which stops any check
    // Nothing is pressed after this: the game has to notice the connection and use the saved
    // sign-in by itself, from the start menu.
    up = true;
    ASSERT_TRUE(settle(
        d, [&] { return state(d).value("player_UID", "") == uid; }, 20))
        << Json(log(d)).dump();
    EXPECT_FALSE(shown(d, "StartMenu/LinkButton_Login"));
}

// Signs in, starts a run, then takes the server away. The run has to reach its end and the score
// has to survive in memory although each later request fails.
TEST_F(OnlineGame, AServerKilledMidGameLeavesTheGamePlayingOffline) {
    // A server of its own, because killing the suite's would take it from the other tests.
    CloudServer own;
    ASSERT_TRUE(own.ok());
    TempDir data;
    auto loaded = game::load_embedded_content();
    headless::Options o;
    o.seed = 7;
    o.data_dir = data.path();
    o.probe_url = own.url() + "/health";
    o.auth_url = o.firestore_url = own.url();
    o.read_environment = false;
    headless::Driver d(o, std::move(*loaded.content));
    // The sign-up is spelled out here because sign_up_and_verify() fetches the mail from the
    // suite's server, and this mail lies in the outbox of this test's own.
    ASSERT_TRUE(settle(d, [&] { return !tree(d, "Login/Buttons/ButtonSignup").value("disabled", true); }));
    const std::string email = fresh_email();
    press(d, "Login/Buttons/ButtonSignup");
    type(d, "Login/EmailContainer/EmailLineEdit", email);
    type(d, "Login/UserNameContainer/UserNameLineEdit", "Doomed");
    type(d, "Login/PasswordContainer/PasswordLineEdit", "secret123");
    type(d, "Login/ConfirmPasswordContainer/ConfirmPasswordLineEdit", "secret123");
    press(d, "Login/Buttons/ButtonCreate");
    ASSERT_TRUE(settle(d, [&] { return shown(d, "Login/Buttons/ButtonVirified"); }));
    auto code = own.mail_code(email, "verifyEmail");
    ASSERT_TRUE(code);
    plain_request("GET", own.url() + "/__/auth/action?mode=verifyEmail&oobCode=" + *code);
    press(d, "Login/Buttons/ButtonVirified");
    ASSERT_TRUE(settle(d, [&] { return shown(d, "StartMenu/MenuButtons/StartRunButton"); }));
    press(d, "StartMenu/MenuButtons/StartRunButton");
    log(d);

    own.kill_now();
    // Opening the profile page starts a check: its failed probe shows the lost-connection panel.
    press(d, "TitleBar/ProfileButton");
    // Time for the probe to fail and the panel to appear.
    wait(d, 3.5);
    EXPECT_TRUE(shown(d, "Main/PanelLostConnection"));
    press(d, "UserProfile/ButtonUPBack");  // the publish cannot reach the server: an error, not a wait
    // The run begun before the server went down is still open behind the profile page and is
    // finished from here.
    ok(d, {{"cmd", "key"}, {"key", "3"}});
    ok(d, {{"cmd", "key"}, {"key", "L"}});
    press(d, "ButtonBar/ButtonFinish");
    press(d, "CashOutConfirm");
    press(d, "ExitRun");
    // Long enough for the requests made by the profile page and the finished run to end in errors,
    // which are then looked for in the log.
    wait(d, 20);
    const auto lines = log(d);
    bool said = false;
    // rfind() with position 0 matches only at the start of the line, so text after the message
    // does not matter. One such line is enough.
    for (const auto& l : lines) said |= l.rfind("Error Code: 0 Status: UNAVAILABLE Message: CANT_CONNECT", 0) == 0;
    EXPECT_TRUE(said) << Json(lines).dump();
    EXPECT_TRUE(shown(d, "StartMenu/MenuButtons/StartRunButton")) << "still playing";
    EXPECT_GT(state(d)["player_data"].value("highest_score", int64_t{0}), 0) << "kept in memory for the next save";
}

// The online tab with no rows says why: not asked yet, asked and none there, or no answer (a guest reads
// the public board too).
TEST_F(OnlineGame, TheOnlineTabSaysWhyItShowsNoRows) {
    // A server of its own starts with an empty board and can be killed at the end.
    CloudServer own;
    ASSERT_TRUE(own.ok());
    TempDir data;
    auto loaded = game::load_embedded_content();
    // Copied before the content is moved into the driver, so that the screen can be compared with
    // the content's own wording.
    const game::ShellTexts texts = loaded.content->shell;
    headless::Options o;
    o.seed = 8;
    o.data_dir = data.path();
    o.probe_url = own.url() + "/health";
    o.auth_url = o.firestore_url = own.url();
    o.read_environment = false;
    headless::Driver d(o, std::move(*loaded.content));
    ASSERT_TRUE(settle(d, [&] { return !tree(d, "Login/Buttons/ButtonSkipLogin").value("disabled", true); }));
    // Goes on as a guest. The notice that follows lies over the start menu and has to be closed
    // before the menu is used.
    press(d, "Login/Buttons/ButtonSkipLogin");
    press(d, "NoticePopup/CloseButton");
    press(d, "StartMenu/MenuButtons/LeaderboardsButton");
    // Tab 1 is the online board and tab 0 the local one. For a guest, opening the tab sends no
    // query, so the text still says that nothing was loaded.
    ok(d, {{"cmd", "tab"}, {"path", "LeaderBoardMenu/TabContainer"}, {"index", 1}});
    EXPECT_TRUE(shown(d, "OnlineEmpty"));
    EXPECT_EQ(text(d, "OnlineEmpty"), texts.leaderboard_online_unloaded);

    press(d, "LeaderBoardMenu/ButtonRow/ButtonRefresh");
    // The end of loading is the signal for an answer of either kind; the text then tells an empty
    // board from a failed query.
    ASSERT_TRUE(settle(d, [&] { return !shown(d, "VBoxContainerLoading"); }));
    EXPECT_TRUE(shown(d, "OnlineEmpty")) << "a new server's board is empty";
    EXPECT_EQ(text(d, "OnlineEmpty"), texts.leaderboard_online_empty);

    own.kill_now();
    // The same button with the server gone: the text has to change from "empty" to "failed" and
    // not keep the earlier answer.
    press(d, "LeaderBoardMenu/ButtonRow/ButtonRefresh");
    ASSERT_TRUE(settle(d, [&] { return !shown(d, "VBoxContainerLoading"); })) << "no answer does not keep it loading";
    EXPECT_TRUE(shown(d, "OnlineEmpty"));
    EXPECT_EQ(text(d, "OnlineEmpty"), texts.leaderboard_online_failed);
}

// Forwards each request to the real server, except the board's query while refuse is set (a 503, as a
// busy database answers): a document database that fails for a while.
class FlakyBoard {
public:
    // The handler keeps a pointer to this object, so a FlakyBoard must stay where it was built.
    // The target is captured by value and does not depend on the caller's string.
    explicit FlakyBoard(const std::string& target)
        : _site([this, target](const std::string& request) { return _forward(target, request); }) {}
    std::string url() const { return _site.url(""); }
    // Counts refused queries along with forwarded ones, which lets a test see that a failed load
    // did ask. Each comparison adds 0 or 1.
    size_t board_queries() const {
        size_t n = 0;
        for (const auto& r : _site.requests()) n += r.find(":runQuery") != std::string::npos;
        return n;
    }
    // Declared before _site so that it is set up before the first request can arrive and is still
    // there until the site has stopped.
    std::atomic<bool> refuse{false};

private:
    TestServer::Reply _forward(const std::string& target, const std::string& request) {
        // The request line ends at the first line break and the headers at the first blank line;
        // the body starts four characters after that.
        const size_t line_end = request.find("\r\n"), head_end = request.find("\r\n\r\n");
        const std::string line = request.substr(0, line_end);
        // First and last space enclose the path. In "GET /v1/x HTTP/1.1" they are at 3 and 9,
        // which gives the five characters from position 4, "/v1/x".
        const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
        const std::string method = line.substr(0, sp1), path = line.substr(sp1 + 1, sp2 - sp1 - 1);
        // Only the board's query is refused. Profile reads and writes still pass, so signing up
        // works while the board is down.
        if (refuse && path.find(":runQuery") != std::string::npos)
            return TestServer::answer(503, R"({"error":{"code":503,"message":"busy","status":"UNAVAILABLE"}})");
        std::vector<std::pair<std::string, std::string>> headers;
        // Each step takes one header line. The last one ends exactly at head_end, so the next
        // start lies beyond it and the loop stops.
        for (size_t at = line_end + 2; at < head_end;) {
            const size_t end = request.find("\r\n", at);
            const std::string h = request.substr(at, end - at);
            const size_t colon = h.find(':');
            std::string name = h.substr(0, colon);
            // Header names ignore case, so they are compared in lower case. The cast to unsigned
            // char is needed because tolower() is undefined for negative values.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Passes on who is asking and what the body is. Host and Content-Length describe the
            // connection to this site, not the new one, and are left out.
            if (name == "authorization" || name == "content-type" || name == "x-goog-api-key")
                headers.emplace_back(name, h.substr(h.find_first_not_of(' ', colon + 1)));
            at = end + 2;
        }
        auto r = plain_request(method, target + path, request.substr(head_end + 4), headers);
        // The real server's status goes back unchanged, so its own refusals reach the game too.
        // Its headers are replaced by the JSON content type.
        return TestServer::answer(static_cast<int>(r.status), r.body, "Content-Type: application/json\r\n");
    }
    TestServer _site;
};

// A profile created rather than read asks for no board, so the online tab loads itself when opened
// while signed in with nothing loaded, and again after a failed load; a loaded tab waits for Refresh.
TEST_F(OnlineGame, TheOnlineTabLoadsWhenOpenedWithNothingLoadedWhileSignedIn) {
    // A score on the board from an account of its own.
    auto up = plain_request("POST", server->url() + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                            Json{{"email", fresh_email()}, {"password", "secret123"}, {"returnSecureToken", true}}.dump(),
                            {{"Content-Type", "application/json"}});
    // The sign-up's answer holds both the new account's id, which names its leaderboard document,
    // and the token that allows writing it.
    const Json topper = *platform::parse_json(up.body);
    // The integers are written as strings, as Firestore's JSON has them. The score has to be the
    // highest on the board, since the row is expected at "#1" later.
    const Json fields = {{"fields",
                          {{"player_name", {{"stringValue", "BoardTopper"}}},
                           {"player_title", {{"stringValue", "Affiliate"}}},
                           {"icon_index", {{"integerValue", "3"}}},
                           {"score", {{"integerValue", "987654321"}}}}}};
    auto put = plain_request("PATCH",
                             server->url() + "/v1/projects/demo-velquor/databases/(default)/documents/leaderboard/" +
                                 topper.value("localId", "") +
                                 "?updateMask.fieldPaths=player_name&updateMask.fieldPaths=player_title"
                                 "&updateMask.fieldPaths=icon_index&updateMask.fieldPaths=score",
                             fields.dump(),
                             {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + topper.value("idToken", "")}});
    ASSERT_EQ(put.status, 200) << put.body;

    // Declared before the driver, so it is still answering when the game shuts down.
    FlakyBoard board(server->url());
    TempDir data;
    auto loaded = game::load_embedded_content();
    const game::ShellTexts texts = loaded.content->shell;
    headless::Options o;
    o.seed = 9;
    o.data_dir = data.path();
    o.probe_url = server->url() + "/health";
    o.auth_url = server->url();
    // Documents go through the flaky board, while accounts and the probe reach the server
    // directly. A refused query is then a database failure and not a lost connection.
    o.firestore_url = board.url();
    o.network_wait = 5.0;
    o.read_environment = false;
    headless::Driver d(o, std::move(*loaded.content));
    sign_up_and_verify(d, fresh_email(), "JustJoined");
    ASSERT_TRUE(state(d).value("profile_loaded", false));
    EXPECT_EQ(board.board_queries(), 0u) << "a created profile asks for no board";

    // Looks through the rows that are on the screen at the moment of the call, so it serves both
    // for polling and as a plain check. An empty list gives false.
    const auto topper_shown = [&] {
        const Json list = tree(d, "LeaderBoardContainer");
        for (size_t i = 0; i < list["children"].size(); ++i)
            if (text(d, "LeaderBoardContainer/HighScore[" + std::to_string(i) + "]/L_Name") == "BoardTopper") return true;
        return false;
    };

    // Set before the tab is first opened, so the load that opening starts is certain to fail.
    board.refuse = true;
    press(d, "StartMenu/MenuButtons/LeaderboardsButton");
    EXPECT_EQ(board.board_queries(), 0u) << "the local tab is in front";
    ok(d, {{"cmd", "tab"}, {"path", "LeaderBoardMenu/TabContainer"}, {"index", 1}});
    // No Refresh was pressed: changing to the tab began the load, and the loading view shows
    // before time moves.
    EXPECT_TRUE(shown(d, "VBoxContainerLoading"));
    ASSERT_TRUE(settle(d, [&] { return !shown(d, "VBoxContainerLoading"); }));
    // Asks for at least one query and no exact number, so a failed load may try more than once.
    EXPECT_GT(board.board_queries(), 0u);
    EXPECT_EQ(text(d, "OnlineEmpty"), texts.leaderboard_online_failed);
    wait(d, 5);
    // Taken after five idle seconds on the open tab. This is the base for the exact counts below,
    // where one more query is allowed and no second one.
    const size_t after_failure = board.board_queries();
    EXPECT_EQ(text(d, "OnlineEmpty"), texts.leaderboard_online_failed) << "a failure on an open tab does not loop";

    // Opened again after the failure: it loads once more, and this time the rows come, each with its
    // console line (the document's id and its fields as the JSON library writes them).
    board.refuse = false;
    log(d);
    // The tab has to be left first, because it is the opening that starts a load.
    ok(d, {{"cmd", "tab"}, {"path", "LeaderBoardMenu/TabContainer"}, {"index", 0}});
    ok(d, {{"cmd", "tab"}, {"path", "LeaderBoardMenu/TabContainer"}, {"index", 1}});
    ASSERT_TRUE(settle(d, topper_shown)) << Json(log(d)).dump();
    const auto lines = log(d);
    // The whole line is compared, so the form matters: keys in alphabetical order, as the JSON
    // library sorts them, and numbers without quotes although the database sent them as strings.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        topper.value("localId", "") +
                            R"( {"icon_index":3,"player_name":"BoardTopper","player_title":"Affiliate","score":987654321})"),
              lines.end())
        << Json(lines).dump();
    EXPECT_EQ(board.board_queries(), after_failure + 1);
    EXPECT_FALSE(shown(d, "VBoxContainerLoading"));
    EXPECT_EQ(text(d, "LeaderBoardContainer/HighScore[0]/Label_ScorePosition"), "#1");

    // Left and opened again with its rows: no new query.
    press(d, "LeaderBoardMenu/ButtonRow/BackButton");
    press(d, "StartMenu/MenuButtons/LeaderboardsButton");
    // Time for a query to show up in the count if opening the page had started one.
    wait(d, 2);
    EXPECT_EQ(board.board_queries(), after_failure + 1);
    EXPECT_TRUE(topper_shown());
}

// The account half of the same flow against Firebase's own Auth emulator, nothing changed in the game.
TEST(OnlineGameAgainstTheAuthEmulator, SignUpVerifyAndSignInReachTheStartMenu) {
    AuthEmulator emulator;
    // Checked before ok(), so a machine without the emulator skips the test and does not fail it.
    if (!emulator.installed()) GTEST_SKIP() << "node_modules/firebase-tools is not installed";
    ASSERT_TRUE(emulator.ok()) << emulator.log();
    TempDir data;
    auto loaded = game::load_embedded_content();
    headless::Options o;
    o.seed = 7;
    o.data_dir = data.path();
    o.probe_url = emulator.url() + "/";
    o.auth_url = emulator.url();
    // A port that nobody listens on makes document requests fail, so the start menu has to come
    // without a profile from the database.
    o.firestore_url = "http://127.0.0.1:" + std::to_string(closed_port());  // no document database here
    o.read_environment = false;
    headless::Driver d(o, std::move(*loaded.content));
    // This test does not use the fixture. Its run() returns refusals without failing the test, so
    // a command that went wrong shows only in the checks that follow.
    auto run = [&](const Json& c) { return d.handle(c); };
    auto node = [&](const std::string& p) { return run({{"cmd", "tree"}, {"path", p}})["tree"]; };
    auto until = [&](const std::function<bool()>& check) {
        // At most 40 waits of half a second, 20 virtual seconds, ending early once the check
        // holds. The check runs again for the return value.
        for (int i = 0; i < 40 && !check(); ++i) run({{"cmd", "wait"}, {"seconds", 0.5}});
        return check();
    };
    ASSERT_TRUE(until([&] { return !node("Login/Buttons/ButtonSignup").value("disabled", true); }));
    // The process id keeps the address from repeating between runs.
    const std::string email = "emu." + std::to_string(::getpid()) + "@example.com";
    run({{"cmd", "press"}, {"path", "Login/Buttons/ButtonSignup"}});
    run({{"cmd", "type"}, {"path", "Login/EmailContainer/EmailLineEdit"}, {"text", email}});
    run({{"cmd", "type"}, {"path", "Login/UserNameContainer/UserNameLineEdit"}, {"text", "EmuPlayer"}});
    run({{"cmd", "type"}, {"path", "Login/PasswordContainer/PasswordLineEdit"}, {"text", "secret123"}});
    run({{"cmd", "type"}, {"path", "Login/ConfirmPasswordContainer/ConfirmPasswordLineEdit"}, {"text", "secret123"}});
    run({{"cmd", "press"}, {"path", "Login/Buttons/ButtonCreate"}});
    ASSERT_TRUE(until([&] { return node("Login/Buttons/ButtonVirified").value("shown", false); }));
    // The account is signed in and saved before its address is verified; verification only holds
    // back the start menu.
    EXPECT_FALSE(run({{"cmd", "state"}})["state"].value("player_UID", "").empty());
    EXPECT_TRUE(std::filesystem::exists(data.path() / "user.auth"));

    // Verified before the address is: the verification view stays, the start menu does not come.
    run({{"cmd", "press"}, {"path", "Login/Buttons/ButtonVirified"}});
    run({{"cmd", "wait"}, {"seconds", 1}});
    EXPECT_TRUE(node("Login/LabelEmailMessage").value("shown", false));
    EXPECT_TRUE(node("Login/LBResendVerification").value("shown", false));
    EXPECT_FALSE(node("StartMenu/MenuButtons/StartRunButton").value("shown", false));

    auto code = emulator.oob_code(email, "VERIFY_EMAIL");
    ASSERT_TRUE(code);
    // The code is handed to the account service directly, which verifies the address without
    // opening the mail's link.
    plain_request("POST", emulator.url() + "/identitytoolkit.googleapis.com/v1/accounts:update?key=k", Json{{"oobCode", *code}}.dump(),
                  {{"Content-Type", "application/json"}});
    run({{"cmd", "press"}, {"path", "Login/Buttons/ButtonVirified"}});
    EXPECT_TRUE(until([&] { return node("StartMenu/MenuButtons/StartRunButton").value("shown", false); }));
    // The default is true here, so an answer without the field fails the check and does not pass
    // as hidden.
    EXPECT_FALSE(node("Login").value("shown", true));
}

}  // namespace
