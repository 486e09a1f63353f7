// The connectivity monitor against a real HTTP server on 127.0.0.1, and its rules on the address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "game/accounts/CheckNConnection.h"
#include "game/run/Global.h"
#include "game/shell/Main.h"
#include "shell_support.h"

using platform::Json;
using testing_support::ShellFixture;

namespace {

// Answers every request with one status and closes; counts what it served.
class TinyServer {
public:
    // The thread starts last, when the socket listens and the port is known, so url is valid as
    // soon as the constructor returns.
    explicit TinyServer(int status) : _status(status) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // getsockname reads the choice back below.
        a.sin_port = 0;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_fd, 16);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
        _port = ntohs(a.sin_port);
        _thread = std::thread([this] { _serve(); });
    }
    // The thread usually sits in accept, where it cannot see the flag. Shutting the socket down
    // makes accept return, and only then can the join finish.
    ~TinyServer() {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        // Needed before the members go: destroying a std::thread that is still joinable ends the
        // program.
        _thread.join();
    }
    // The scheme changes only the text. The server speaks plain HTTP under either one.
    std::string url(const char* scheme = "http") const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(_port) + "/"; }
    // Counts answered requests only; connections dropped through hang_up are left out.
    int served() const { return _served; }
    // While set, every connection is closed unanswered: probes fail with no response.
    std::atomic<bool> hang_up{false};

private:
    // Handles one connection after another on a single thread and looks at nothing in the request.
    void _serve() {
        while (!_stop) {
            int c = ::accept(_fd, nullptr, nullptr);
            // A failed accept ends the thread, which is how the destructor gets it to stop.
            if (c < 0) return;
            char buf[4096];
            ::recv(c, buf, sizeof buf, 0);
            // Checked for each connection, after the request has been read, so a test can lose and
            // restore the network while the port stays the same.
            if (hang_up) {
                ::close(c);
                continue;
            }
            const std::string body = "nope";
            // The length is taken from the body, 4 bytes for "nope", so the client knows the
            // answer is complete. A status of 404 gives the first line "HTTP/1.1 404 X".
            const std::string answer = "HTTP/1.1 " + std::to_string(_status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            // Counted before the answer leaves: the client may read it before this thread runs on.
            ++_served;
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int _status;
    int _fd = -1;
    int _port = 0;
    // Atomic, as the counter and both flags are shared between the test's thread and the server's.
    std::atomic<bool> _stop{false};
    std::atomic<int> _served{0};
    std::thread _thread;
};

// A port nothing listens on: bound, then closed.
std::string closed_port_url() {
    // The port has to be read before the close, since a closed descriptor can no longer be asked
    // for it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
}

// Takes connections into its backlog and never answers them.
class SilentServer {
public:
    // There is no accept on purpose. Once the socket listens, the system completes connections by
    // itself, so the client gets through, sends its request and waits until its own time limit.
    // That gives a timeout and not a refused connection.
    SilentServer() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_fd, 16);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
        _url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    }
    // No thread to stop here, so closing the socket is enough.
    ~SilentServer() { ::close(_fd); }
    const std::string& url() const { return _url; }

private:
    int _fd = -1;
    std::string _url;
};

// What the monitor has raised so far. It lives in the fixture and outlasts a driver, so a test
// that starts a second game sets it back first when it needs counts from zero.
struct Events {
    int success = 0, failed = 0, ssl = 0;
    std::string last_message;
};

}  // namespace

// Starts games whose connectivity monitor probes an address chosen by the test, and counts the
// events it raises. Time moves through wait, and the monitor probes once per 3 second period, so
// the tests reason in sums of waited seconds.
class Probe : public ShellFixture {
protected:
    Events events;
    // Builds the driver itself because the probe address and time limit are options that start
    // does not take. The new driver is made before the assignment drops the old one, so a test
    // that starts twice resets the driver in between.
    void start_probing(const std::string& url, bool offline = false, double timeout = game::CheckNConnection::PROBE_TIMEOUT) {
        auto loaded = game::load_embedded_content();
        // A failed assertion leaves only this helper; the test that called it would go on.
        ASSERT_TRUE(loaded.content);
        if (data_dir.empty()) data_dir = testing_support::fresh_dir("probe");
        headless::Options o;
        o.seed = 1;
        o.data_dir = data_dir;
        o.offline = offline;
        o.probe_url = url;
        o.probe_timeout_seconds = timeout;
        // Account requests, if any, go to the same local server, never to a hosted service.
        o.auth_url = o.firestore_url = url.empty() ? std::string("http://127.0.0.1:1") : url.substr(0, url.find('/', 7));
        o.network_wait = 5.0;
        driver = std::make_unique<headless::Driver>(o, std::move(*loaded.content));
        auto& m = game().connection();
        // Connected before any time is waited out, so the first probe is already counted. The
        // handlers hold the fixture, which outlives the driver: TearDown resets it first.
        m.connection_success.connect([this] { ++events.success; });
        m.error_connection_failed.connect([this](int, std::string msg) {
            ++events.failed;
            events.last_message = msg;
        });
        m.error_ssl_handshake.connect([this] { ++events.ssl; });
    }
    void wait(double s) { ok({{"cmd", "wait"}, {"seconds", s}}); }
};

TEST(ProbeRules, ResultKindsMapToTheThreeEvents) {
    using game::ProbeOutcome;
    using platform::HttpResult;
    // Only Success counts as success and only the TLS error has an event of its own; the other
    // rows all fail, even a body of the wrong size. The table is kept by hand, so a new result
    // kind needs a row.
    const std::pair<HttpResult, ProbeOutcome> cases[] = {
        {HttpResult::Success, ProbeOutcome::Success},
        {HttpResult::ChunkedBodySizeMismatch, ProbeOutcome::Failed},
        {HttpResult::CantConnect, ProbeOutcome::Failed},
        {HttpResult::CantResolve, ProbeOutcome::Failed},
        {HttpResult::ConnectionError, ProbeOutcome::Failed},
        {HttpResult::TlsHandshakeError, ProbeOutcome::SslHandshake},
        {HttpResult::NoResponse, ProbeOutcome::Failed},
        {HttpResult::BodySizeLimitExceeded, ProbeOutcome::Failed},
        {HttpResult::RequestFailed, ProbeOutcome::Failed},
        {HttpResult::DownloadFileCantOpen, ProbeOutcome::Failed},
        {HttpResult::DownloadFileWriteError, ProbeOutcome::Failed},
        {HttpResult::RedirectLimitReached, ProbeOutcome::Failed},
        {HttpResult::Timeout, ProbeOutcome::Failed},
    };
    // The result's name is printed, as the bare enum value would not tell which row failed.
    for (const auto& [kind, outcome] : cases) EXPECT_EQ(game::probe_outcome(kind), outcome) << platform::http_result_name(kind);
}

TEST(ProbeRules, PlainHttpOnlyForLoopbackHosts) {
    const std::pair<const char*, bool> cases[] = {
        {"https://velquor.example/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost/", true},
        {"http://[::1]:9/", true},
        {"http://velquor.example/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"https://exa mple/", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(game::is_allowed_probe_url(url), allowed) << url;
    // The built-in address must be https, so it never leans on the loopback exception.
    EXPECT_TRUE(std::string(game::DEFAULT_PROBE_URL).starts_with("https://"));
}

TEST_F(Probe, AnyAnswerIsSuccessWhateverItsStatus) {
    // Even a 500 proves that the network carried a request there and back, which is all the
    // monitor asks.
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        TinyServer server(status);
        events = {};
        start_probing(server.url());
        // Stops just short of the 3 second period; the next 0.2 seconds go past it, to 3.1.
        wait(2.9);
        EXPECT_EQ(server.served(), 0);  // the first probe follows one full period
        wait(0.2);
        EXPECT_EQ(server.served(), 1);
        EXPECT_EQ(events.success, 1);
        EXPECT_EQ(events.failed + events.ssl, 0);
        // This reaches 9.1 seconds, past the probes at 3, 6 and 9, hence three successes.
        wait(6);
        EXPECT_EQ(events.success, 3);  // every 3 seconds while checking
        // The game goes before its server, which is destroyed at the end of the loop body.
        driver.reset();
    }
}

TEST_F(Probe, RefusedConnectionsAndOfflineFail) {
    start_probing(closed_port_url());
    wait(3);
    EXPECT_EQ(events.failed, 1);
    EXPECT_EQ(events.last_message, "CANT_CONNECT");
    driver.reset();
    events = {};
    // Offline and without any address, the monitor must still report a failure instead of staying
    // silent.
    start_probing("", true);
    wait(3);
    EXPECT_EQ(events.failed, 1);
    EXPECT_EQ(events.success, 0);
}

TEST_F(Probe, AProbeThatTimesOutIsAFailedConnectionTheLoginScreenNames) {
    SilentServer server;
    // Half a second replaces the default limit, so the test need not sit that out.
    start_probing(server.url(), false, 0.5);
    wait(3);
    EXPECT_EQ(events.failed, 1);
    EXPECT_EQ(events.last_message, "TIMEOUT");
    // The screen treats a timeout like a refused connection, with the same words and a dimmed
    // login button.
    EXPECT_EQ(text("LabelAuthErrors"), "Internet connection needed to login");
    EXPECT_TRUE(tree("ButtonLogin")["disabled"].get<bool>());
}

TEST_F(Probe, ATlsHandshakeFailureRaisesOnlyItsOwnEvent) {
    TinyServer server(200);  // speaks plain HTTP to a TLS client
    start_probing(server.url("https"));
    wait(3.1);
    // The ssl count must rise alone: a handler for failed connections must not hear of a handshake
    // problem as well.
    EXPECT_EQ(events.ssl, 1);
    EXPECT_EQ(events.failed, 0);
    EXPECT_EQ(events.success, 0);
}

TEST_F(Probe, StartingTwiceKeepsOneCountdownAndStopEndsProbing) {
    TinyServer server(200);
    start_probing(server.url());
    auto& m = game().connection();
    // Stops in the middle of the first period, so the two extra starts arrive while a countdown is
    // running.
    wait(2);
    event([&] {
        m.start_check();
        m.start_check();
    });
    // Now at 3.1 seconds. One probe means the countdown was neither doubled, which would give two,
    // nor begun again at 2, which would put the first probe at 5 and give none.
    wait(1.1);
    EXPECT_EQ(server.served(), 1);
    wait(3);
    EXPECT_EQ(server.served(), 2);
    event([&] { m.stop_check(); });
    EXPECT_EQ(state()["connection_monitor"], "idle");
    // Long enough for three more probes if the monitor were still running.
    wait(10);
    EXPECT_EQ(server.served(), 2);
    // A new check waits a whole period again.
    event([&] { m.start_check(); });
    wait(2.9);
    EXPECT_EQ(server.served(), 2);
    wait(0.2);
    EXPECT_EQ(server.served(), 3);
}

TEST_F(Probe, TheBoundSuccessHandlerIsReplacedAndRunsOnLaterChecks) {
    TinyServer server(200);
    // Written before the game starts, so that the file is there when the game opens.
    write_auth_file();
    start_probing(server.url());
    // The root bound its automatic sign-in: the first success runs it, and it stops the check.
    wait(3.1);
    // The success and the idle monitor belong together: the bound handler ran and stopped the
    // check.
    EXPECT_EQ(events.success, 1);
    EXPECT_EQ(state()["connection_monitor"], "idle");
    auto lines = log();
    // That file holds no refresh token of ours: the service's answer to a refresh without one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error code: 400 MISSING_REFRESH_TOKEN"), lines.end());
    // A check started for another reason runs it again on its first success.
    event([&] { game().connection().start_check(); });
    // Idle again after one more period shows that the handler stayed bound after its first run.
    wait(3.1);
    EXPECT_EQ(state()["connection_monitor"], "idle");
    // A second binding replaces the first.
    int second = 0;
    event([&] {
        // Bound before the check starts, so the next success can only meet the new handler.
        front().connect_cnc_success(*game().tree().root(), "second", [&] { ++second; });
        game().connection().start_check();
    });
    wait(3.1);
    EXPECT_EQ(second, 1);
    // The new handler only counts and does not stop the check. Had the old one run too, the
    // monitor would be idle.
    EXPECT_EQ(state()["connection_monitor"], "checking");
}

TEST_F(Probe, TheLoginScreenFollowsTheMonitor) {
    start_probing(closed_port_url());
    wait(3);
    EXPECT_TRUE(tree("ButtonLogin")["disabled"].get<bool>());
    EXPECT_TRUE(tree("ButtonSignup")["disabled"].get<bool>());
    EXPECT_EQ(text("LabelAuthErrors"), "Internet connection needed to login");
    // Playing without an account needs no network, so this button stays usable.
    EXPECT_FALSE(tree("ButtonSkipLogin")["disabled"].get<bool>());
    driver.reset();

    // A second game with a server that answers shows the opposite state: buttons enabled, no
    // message.
    TinyServer server(200);
    start_probing(server.url());
    wait(3);
    EXPECT_FALSE(tree("ButtonLogin")["disabled"].get<bool>());
    EXPECT_EQ(state()["has_internet"], true);
    EXPECT_EQ(text("LabelAuthErrors"), "");
}

TEST_F(Probe, LogInAndSignUpComeBackWithTheNextSuccessfulProbeWhateverCameBetween) {
    struct Case {
        const char* between;
        std::vector<std::string> presses;  // after the failed probe, before the network comes back
    } cases[] = {
        {"nothing", {}},
        {"skip, then the menu's login link", {"ButtonSkipLogin", "NoticePopup/CloseButton", "LinkButton_Login"}},
        {"skip, a run, the menu and the login link",
         {"ButtonSkipLogin", "NoticePopup/CloseButton", "StartRunButton", "ButtonMenu", "LinkButton_Login"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        TinyServer server(200);
        // Set before the game starts, so the first probe already fails. A closed port would not
        // do, since the same address has to work again later.
        server.hang_up = true;
        start_probing(server.url());
        wait(3);
        // An assertion that ends the test, because buttons that were never dimmed would make the
        // rest pass without proving anything.
        ASSERT_TRUE(tree("ButtonLogin")["disabled"].get<bool>());
        for (const auto& p : c.presses) press(p);
        server.hang_up = false;
        // One period after the presses, so a single successful probe must be enough, whichever
        // screens were visited in between.
        wait(3.1);
        EXPECT_TRUE(shown("Login"));
        EXPECT_FALSE(tree("ButtonLogin")["disabled"].get<bool>());
        EXPECT_FALSE(tree("ButtonSignup")["disabled"].get<bool>());
        EXPECT_EQ(text("LabelAuthErrors"), "");
        driver.reset();
    }
}

TEST_F(Probe, LostConnectionPanelOnlyForASignedInPlayer) {
    start_probing(closed_port_url());
    wait(3);
    // The probe has failed, but nobody is signed in, so there is no session whose loss the panel
    // could report.
    EXPECT_FALSE(shown("PanelLostConnection"));
    // A UID is what makes the player count as signed in. The panel then appears with the next
    // failed probe, 6 seconds from the start.
    event([&] { game().player_data().set_player_UID("uid-1"); });
    wait(3);
    EXPECT_TRUE(shown("PanelLostConnection"));
    // Failures do not stop the monitor, so it can still notice when the network returns.
    EXPECT_EQ(state()["connection_monitor"], "checking");
}
