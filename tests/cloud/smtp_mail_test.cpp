// Account mail over SMTP: a small SMTP server of the test's own on 127.0.0.1 receives what velquor-cloud
// sends, and the links in it are followed over HTTP.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "test_server.h"

namespace velquor::cloud::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One connection as the SMTP server saw it.
struct SmtpSession {
    // The lines in the order they came, without CRLF; the lines of the message after DATA are not
    // among them.
    std::vector<std::string> commands;
    std::string from;
    std::vector<std::string> recipients;
    std::string message;  // as received after DATA, dots unstuffed
    // Becomes true only when a message came in whole and none of its recipients is listed in
    // Refusals::data.
    bool accepted = false;
};

// Answers one connection at a time, as a mail relay would; a recipient listed in `refuse_rcpt` gets 550
// at RCPT, one in `refuse_data` gets 554 once its message is in.
class SmtpServer {
public:
    struct Refusals {
        std::vector<std::string> rcpt;
        std::vector<std::string> data;
    };

    // Port 0 lets the system pick a free port, which is read back for url(). The acceptor is
    // already listening before the thread starts, so a client that connects early waits in the
    // queue instead of being turned away.
    explicit SmtpServer(Refusals refusals = {}) : _refusals(std::move(refusals)), _acceptor(_io, {asio::ip::make_address("127.0.0.1"), 0}) {
        _port = _acceptor.local_endpoint().port();
        _thread = std::thread([this] { serve(); });
    }

    ~SmtpServer() {
        // Must be set before the connection below: serve() looks at it right after accept, and
        // would otherwise take the wake-up for a client and go on waiting for its commands.
        _stopping = true;
        // Wakes the blocking accept.
        boost::system::error_code ec;
        tcp::socket poke(_io);
        // The overload with an error code keeps a failed connect from throwing out of the
        // destructor.
        poke.connect({asio::ip::make_address("127.0.0.1"), _port}, ec);
        _thread.join();
    }

    std::string url(const std::string& userinfo = "") const {
        return "smtp://" + (userinfo.empty() ? "" : userinfo + "@") + "127.0.0.1:" + std::to_string(_port);
    }

    // The sessions so far, once there are at least n (a bound only guards against a hang).
    std::vector<SmtpSession> wait_for(size_t n) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(30), [&] { return _sessions.size() >= n; });
        // Hands out a copy made under the lock, so the caller can read it while the server thread
        // adds more. After a timeout it holds fewer than n, which is why tests check the size
        // before indexing. With n = 0 it returns at once.
        return _sessions;
    }

private:
    void serve() {
        while (!_stopping) {
            tcp::socket socket(_io);
            boost::system::error_code ec;
            _acceptor.accept(socket, ec);
            // The connection that wakes accept at shutdown ends the loop here and is not recorded
            // as a session.
            if (ec || _stopping) return;
            SmtpSession session;
            // Runs without the lock, since a conversation can last as long as the client likes.
            // The session is published only once it is over, so wait_for never shows one that is
            // half done.
            converse(socket, session);
            std::lock_guard lock(_mutex);
            _sessions.push_back(std::move(session));
            _changed.notify_all();
        }
    }

    static bool listed(const std::vector<std::string>& list, const std::string& address) {
        return std::find(list.begin(), list.end(), address) != list.end();
    }

    // The address inside "MAIL FROM:<a>" or "RCPT TO:<a>".
    static std::string angle_address(const std::string& line) {
        // When there is no '<', the second find starts at npos and fails too, so both misses give
        // an empty string. For "MAIL FROM:<a@b>" lt is 10 and gt is 14, and the 3 characters from
        // 11 on are "a@b".
        auto lt = line.find('<'), gt = line.find('>', lt);
        return lt == std::string::npos || gt == std::string::npos ? "" : line.substr(lt + 1, gt - lt - 1);
    }

    // Speaks the server's side of one connection, one command at a time, and fills in s as it
    // goes. It returns on QUIT, or when a read or write fails; whatever was gathered by then is
    // still recorded by serve().
    void converse(tcp::socket& socket, SmtpSession& s) {
        boost::system::error_code ec;
        asio::streambuf in;
        auto say = [&](const std::string& line) { asio::write(socket, asio::buffer(line + "\r\n"), ec); };
        auto take = [&](const std::string& delimiter) {
            // read_until counts up to and including the delimiter, but the buffer may already hold
            // bytes beyond it. Only n bytes are consumed, so the rest is there for the next call,
            // even when that call uses another delimiter.
            size_t n = asio::read_until(socket, in, delimiter, ec);
            if (ec) return std::optional<std::string>();
            std::string text(asio::buffers_begin(in.data()), asio::buffers_begin(in.data()) + static_cast<std::ptrdiff_t>(n));
            in.consume(n);
            return std::optional<std::string>(text.substr(0, text.size() - delimiter.size()));
        };
        say("220 relay.test ESMTP");
        while (!ec) {
            auto line = take("\r\n");
            if (!line) return;
            s.commands.push_back(*line);
            // The verb ends at the first space, or is the whole line if there is none; upper case
            // makes "mail from:<a@b>" match as MAIL.
            std::string verb = line->substr(0, line->find(' '));
            for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (verb == "EHLO") {
                say("250-relay.test");
                // Login is offered although there is no STARTTLS in the list, so a client willing
                // to send its password in the clear would do so. The credentials test depends on
                // this offer.
                say("250-AUTH PLAIN LOGIN");
                // A hyphen after the code announces further lines; the space here marks the last
                // one, and without it the client would keep waiting.
                say("250 8BITMIME");
            } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
                say("250 OK");
            } else if (verb == "AUTH") {
                say("235 2.7.0 Accepted");
            } else if (verb == "MAIL") {
                s.from = angle_address(*line);
                say("250 OK");
            } else if (verb == "RCPT") {
                auto to = angle_address(*line);
                if (listed(_refusals.rcpt, to)) {
                    // A refused recipient is not recorded, but the session stays open: the client
                    // decides whether to go on.
                    say("550 5.1.1 No such mailbox");
                } else {
                    s.recipients.push_back(to);
                    say("250 OK");
                }
            } else if (verb == "DATA") {
                say("354 End data with <CR><LF>.<CR><LF>");
                // The message ends at a line holding a single dot. The client doubles a leading
                // dot in its own lines, so this sequence can't occur earlier.
                auto data = take("\r\n.\r\n");
                if (!data) return;
                // The delimiter that take() cut off began with the CRLF of the last line, which is
                // put back first. Then the doubled dots are undone: a line sent as "..x" is stored
                // as ".x".
                s.message = std::regex_replace(*data + "\r\n", std::regex("\r\n\\.\\."), "\r\n.");
                bool refused = false;
                // One listed recipient refuses the message for all of them. The text is kept even
                // so, which lets a test tell a refusal after DATA from one at RCPT.
                for (const auto& r : s.recipients) refused |= listed(_refusals.data, r);
                s.accepted = !refused;
                say(refused ? "554 5.7.1 Message refused" : "250 OK queued");
            } else if (verb == "QUIT") {
                say("221 Bye");
                return;
            } else {
                say("502 Command not implemented");
            }
        }
    }

    Refusals _refusals;
    asio::io_context _io;
    tcp::acceptor _acceptor;
    uint16_t _port = 0;
    // Written by the destructor and read by the server thread without the mutex, hence atomic; the
    // mutex guards _sessions.
    std::atomic<bool> _stopping{false};
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<SmtpSession> _sessions;
    // Started in the constructor's body, when the members it uses are ready, and joined before
    // they are destroyed.
    std::thread _thread;
};

// Value of the first line that starts with the name and a colon, or an empty string. The name goes
// into the pattern as it is, so it must hold no regex characters.
std::string header_of(const std::string& message, const std::string& name) {
    std::smatch m;
    std::regex re("(^|\r\n)" + name + ": ([^\r\n]*)");
    return std::regex_search(message, m, re) ? std::string(m[2]) : "";
}

// The path and query of the action link in the mail's text (below the headers), if it points at `port`.
std::string action_target(const std::string& message, uint16_t port) {
    // Without a blank line find gives npos, and substr would throw on a start past the end; min
    // turns that into an empty body.
    auto body = message.substr(std::min(message.size(), message.find("\r\n\r\n")));
    std::smatch m;
    std::regex link("http://127\\.0\\.0\\.1:" + std::to_string(port) + "(/__/auth/action\\?[^\\s]+)");
    return std::regex_search(body, m, link) ? std::string(m[1]) : "";
}

// The "?" or "&" in front keeps a longer parameter name that ends in oobCode from matching.
// "/x?mode=m&oobCode=abc&k=1" gives "abc".
std::string query_code(const std::string& target) {
    std::smatch m;
    return std::regex_search(target, m, std::regex("[?&]oobCode=([^&]+)")) ? std::string(m[1]) : "";
}

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Standard error of the whole process, also the server's threads, given back even when a check stops the test.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    // A failed ASSERT returns from the test before take() is reached; this ends the capture then.
    // The flag keeps it from being ended twice, as GoogleTest hands back a capture only once.
    ~StderrCapture() {
        if (!_taken) take();
    }
    std::string take() {
        _taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool _taken = false;
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moves on by one character, so overlapping finds count too: "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CloudSmtp, EachRequestSendsOneMailWhoseLinkTheActionPageAccepts) {
    // Outlives the TestServer in the block below, so mail still being sent while the server stops
    // finds its relay.
    SmtpServer relay;
    TempDir logs;
    auto log_file = logs.path() / "access.log";
    // Grows with each token and code the test obtains; at the end none of them may appear in the
    // access log.
    std::vector<std::string> secrets = {"first-password", "second-password"};
    {
        TestServer s([&](Settings& st) {
            st.smtp_url = relay.url();
            st.access_log = log_file.string();
        });
        auto a = s.sign_up("mailed@example.com", secrets[0]);
        // A prefix is enough to find the token, even in a log that cuts long values short.
        secrets.push_back(a.id_token.substr(0, 40));
        secrets.push_back(a.refresh_token);

        ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}}).status, 200u);
        auto sessions = relay.wait_for(1);
        ASSERT_EQ(sessions.size(), 1u);
        const auto verify = sessions[0];  // a copy: sessions is assigned again below
        EXPECT_TRUE(verify.accepted);
        EXPECT_EQ(verify.from, "noreply@velquor.invalid");
        EXPECT_EQ(verify.recipients, std::vector<std::string>{a.email});
        EXPECT_EQ(header_of(verify.message, "To"), a.email);
        EXPECT_FALSE(header_of(verify.message, "Subject").empty());
        auto verify_link = action_target(verify.message, s.port());
        ASSERT_NE(verify_link.find("mode=verifyEmail"), std::string::npos) << verify.message;
        secrets.push_back(query_code(verify_link));

        auto page = http_request(s.port(), "GET", verify_link);
        EXPECT_EQ(page.status, 200u) << page.body;
        EXPECT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).json()["users"][0]["emailVerified"], true);

        // An unknown address is answered alike and mailed nothing, so the next mail is the known one's.
        EXPECT_EQ(s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "ghost@example.com"}}).status, 200u);
        // Spelled in other letter case than at sign-up: the account must still be found, and the
        // mail go to the address it was made with.
        ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "Mailed@Example.com"}}).status, 200u);
        sessions = relay.wait_for(2);
        ASSERT_EQ(sessions.size(), 2u);
        const auto& reset = sessions[1];
        EXPECT_TRUE(reset.accepted);
        EXPECT_EQ(reset.recipients, std::vector<std::string>{a.email});
        EXPECT_FALSE(header_of(reset.message, "Subject").empty());
        EXPECT_NE(header_of(reset.message, "Subject"), header_of(verify.message, "Subject"));
        auto reset_link = action_target(reset.message, s.port());
        ASSERT_NE(reset_link.find("mode=resetPassword"), std::string::npos) << reset.message;
        std::string code = query_code(reset_link);
        secrets.push_back(code);

        // Opening the link only shows the form and must not use up the code, which is spent by the
        // request after it.
        auto form = http_request(s.port(), "GET", reset_link);
        EXPECT_EQ(form.status, 200u) << form.body;
        EXPECT_NE(form.body.find("<form"), std::string::npos);
        auto used = s.auth("resetPassword", {{"oobCode", code}, {"newPassword", secrets[1]}});
        EXPECT_EQ(used.status, 200u) << used.body;
        EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", secrets[1]}}).status, 200u);
        EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", secrets[0]}}).error_code(), "INVALID_LOGIN_CREDENTIALS");
    }
    // The server is stopped and its mail thread drained: nothing else was sent.
    EXPECT_EQ(relay.wait_for(0).size(), 2u);
    auto log = file_text(log_file);
    // Proves that the visits were logged at all; on an empty log the checks for secrets would pass
    // without meaning.
    EXPECT_NE(log.find("/__/auth/action"), std::string::npos);
    for (const auto& secret : secrets) {
        // query_code gives an empty string when it finds nothing, and an empty string is found in
        // any text, so it would look like a leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(log.find("oobCode"), std::string::npos);
}

TEST(CloudSmtp, ARefusingRelayFailsTheRequestButNotTheServer) {
    // The request is answered once the relay has taken the mail or refused it: a refused mail is not a
    // success (503); the failure is a line on standard error that names neither the address nor the code.
    struct Case {
        std::string email;
        // Whether the relay receives the message before it refuses, as it does for a refusal after
        // DATA.
        bool reaches_data;
    };
    const std::vector<Case> cases = {{"refused-rcpt@example.com", false}, {"refused-data@example.com", true}};
    // The first list is refused at RCPT, the second after DATA, in the order of the fields in
    // Refusals.
    SmtpServer relay({{cases[0].email}, {cases[1].email}});
    // Declared outside the server's block: take() runs once the server has stopped, so lines from
    // its threads are all in the text.
    StderrCapture captured;
    {
        TestServer s([&](Settings& st) { st.smtp_url = relay.url(); });
        for (const auto& c : cases) {
            auto a = s.sign_up(c.email);
            auto sent = s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}});
            EXPECT_EQ(sent.status, 503u) << c.email;
            EXPECT_EQ(sent.error_status(), "UNAVAILABLE") << c.email;
        }
        // The mail thread survived: the next mail still goes out, after the refused ones.
        auto ok = s.sign_up("delivered@example.com");
        ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", ok.email}}).status, 200u);
        // Each mail is a session of its own: two refused and one delivered make 3. A refused mail
        // that was tried again would upset the order checked below.
        auto sessions = relay.wait_for(cases.size() + 1);
        ASSERT_EQ(sessions.size(), cases.size() + 1);
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_FALSE(sessions[i].accepted) << cases[i].email;
            EXPECT_EQ(!sessions[i].message.empty(), cases[i].reaches_data) << cases[i].email;
        }
        EXPECT_TRUE(sessions.back().accepted);
        EXPECT_EQ(sessions.back().recipients, std::vector<std::string>{ok.email});
        EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
    }
    auto stderr_text = captured.take();
    // Exactly one line for each refused mail, and none for the delivered one.
    EXPECT_EQ(count_of(stderr_text, "SMTP delivery failed"), cases.size()) << stderr_text;
    EXPECT_EQ(stderr_text.find("@example.com"), std::string::npos) << stderr_text;
    EXPECT_EQ(stderr_text.find("oobCode"), std::string::npos) << stderr_text;
}

TEST(CloudSmtp, CredentialsAreNeverSentToARelayWithoutTls) {
    SmtpServer relay;
    StderrCapture captured;
    {
        TestServer s([&](Settings& st) { st.smtp_url = relay.url("velquor:relay-secret"); });
        auto a = s.sign_up("careful@example.com");
        // The mail cannot go out without TLS, and the request says so.
        EXPECT_EQ(s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}}).status, 503u);
        // The request may be answered before the relay has recorded the session, so this waits for
        // it; the sessions are read further down.
        relay.wait_for(1);
    }
    auto stderr_text = captured.take();
    auto sessions = relay.wait_for(0);
    // A single session: the failed delivery was not tried again over another connection.
    ASSERT_EQ(sessions.size(), 1u);
    for (const auto& command : sessions[0].commands) {
        // rfind with position 0 yields 0 only when the command starts with the word. MAIL is ruled
        // out as well, so the client did not fall back to sending without a login.
        EXPECT_NE(command.rfind("AUTH", 0), 0u) << command;
        EXPECT_NE(command.rfind("MAIL", 0), 0u) << command;
    }
    EXPECT_FALSE(sessions[0].accepted);
    EXPECT_EQ(count_of(stderr_text, "SMTP delivery failed"), 1u) << stderr_text;
    EXPECT_EQ(stderr_text.find("relay-secret"), std::string::npos);
}

}  // namespace
}  // namespace velquor::cloud::test
