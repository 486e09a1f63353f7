// Connections as an attacker holds them: many idle ones, headers that trickle in, more than the process
// has descriptors for; and a second server on the same port or data directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "cloud/http/AccessLog.h"
#include "cloud/http/HttpServer.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

int connect_to(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection (EOF or reset) within `ms`.
bool closed_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

TEST(CloudConnections, AtTheCapTheLongestIdleConnectionsMakeRoom) {
    TestServer s([](Settings& st) { st.max_connections = 16; });
    std::vector<int> idle;
    for (int i = 0; i < 48; ++i) idle.push_back(connect_to(s.port()));
    // Every new request still gets in, whatever the idle ones hold.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
    // Connections still in the listen backlog are taken (and the oldest dropped) only as the server
    // gets to them, which on a busy machine can be after the requests above: give it a moment.
    int closed = 0;
    std::vector<bool> seen(idle.size());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (closed < 48 - 16 && std::chrono::steady_clock::now() < until)
        for (size_t i = 0; i < idle.size(); ++i)
            if (!seen[i] && closed_within(idle[i], 5)) seen[i] = true, ++closed;
    EXPECT_GE(closed, 48 - 16) << "the server kept more idle connections open than its cap";
    for (int fd : idle) ::close(fd);
}

TEST(CloudConnections, IdleConnectionsAndTricklingHeadersAreCutOff) {
    TestServer s([](Settings& st) {
        st.idle_timeout_ms = 300;
        st.header_timeout_ms = 300;
    });
    int silent = connect_to(s.port());
    int slow = connect_to(s.port());
    std::string part = "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    ASSERT_EQ(::send(slow, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    // Keeps sending a byte now and then, never ending the header.
    for (int i = 0; i < 8 && !closed_within(slow, 100); ++i) ::send(slow, "a", 1, MSG_NOSIGNAL);
    EXPECT_TRUE(closed_within(slow, 5000));
    EXPECT_TRUE(closed_within(silent, 5000));
    ::close(silent);
    ::close(slow);
    // A keep-alive connection that asks in time is served.
    EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
}

// Requests are answered where they were read and answers written at once as far as the socket takes them:
// a long run of pipelined requests is answered whole and in order, and an answer larger than the socket
// holds reaches a reader that takes it slowly.
TEST(CloudConnections, PipelinedRequestsAndAnAnswerLargerThanTheSocketAreWrittenWhole) {
    TempDir web;
    std::string big(6 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 1000) big[i] = char('a' + (i / 1000) % 26);
    {
        std::ofstream out(web.path() / "big.bin", std::ios::binary);
        out << big;
    }
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    constexpr int COUNT = 20000;
    std::string asks;
    for (int i = 0; i < COUNT; ++i) asks += "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    asks += "GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::thread writer([&] {
        for (size_t at = 0; at < asks.size();) {
            ssize_t n = ::send(fd, asks.data() + at, asks.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += size_t(n);
        }
    });
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
    writer.join();
    ::close(fd);
    size_t answers = 0;
    for (size_t at = 0; (at = got.find("HTTP/1.1 200 OK\r\n", at)) != std::string::npos; ++at) ++answers;
    EXPECT_EQ(answers, size_t(COUNT + 1));
    ASSERT_GE(got.size(), big.size());
    EXPECT_TRUE(got.compare(got.size() - big.size(), big.size(), big) == 0) << "the large answer did not arrive whole";
}

// Answers that come from another thread (as a write group's do) are written from there as far as the
// socket takes them and finished by the connection's thread: pipelined, in order, a large one whole.
TEST(CloudConnections, AnswersFromAnotherThreadArriveWholeAndInOrder) {
    std::string big(6 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 1000) big[i] = char('a' + (i / 1000) % 26);
    struct Elsewhere : RequestHandler {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        const std::string* big = nullptr;
        std::thread thread{[this] {
            std::unique_lock lock(mutex);
            while (true) {
                wake.wait(lock, [&] { return stop || !jobs.empty(); });
                if (jobs.empty()) return;
                auto job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
        }};
        void handle(const RequestContext& ctx, Reply reply) override {
            Response res{http::status::ok, 11};
            res.body() = ctx.path == "/big" ? *big : std::string(ctx.path.substr(1));
            std::lock_guard lock(mutex);
            jobs.push_back([reply = std::move(reply), res = std::move(res)]() mutable { reply(std::move(res)); });
            wake.notify_one();
        }
        ~Elsewhere() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            wake.notify_one();
            thread.join();
        }
    } handler;
    handler.big = &big;
    AccessLog log("off");
    HttpServerOptions options;
    options.threads = 2;
    HttpServer server(options, handler, log);
    server.start();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string asks, expected;
    auto answer = [](const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; };
    for (int i = 0; i < 3000; ++i) {
        bool large = i % 1000 == 500;
        std::string path = large ? "big" : "n" + std::to_string(i);
        asks += "GET /" + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
        expected += answer(large ? big : path);
    }
    asks += "GET /last HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    expected += answer("last");
    std::thread writer([&] {
        for (size_t at = 0; at < asks.size();) {
            ssize_t n = ::send(fd, asks.data() + at, asks.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += size_t(n);
        }
    });
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
        got.append(buf, size_t(n));
        if (got.size() < 2 * big.size()) std::this_thread::sleep_for(std::chrono::microseconds(50));  // a slow reader
    }
    writer.join();
    ::close(fd);
    server.stop();
    // Only the bodies and their lengths: the status lines and other fields are the head writer's own test.
    std::string bodies;
    for (size_t at = 0; (at = got.find("Content-Length: ", at)) != std::string::npos;) {
        size_t end = got.find("\r\n\r\n", at);
        ASSERT_NE(end, std::string::npos);
        size_t length = std::stoul(got.substr(at + 16, end - at - 16));
        bodies += got.substr(at, end + 4 - at) + got.substr(end + 4, length);
        at = end + 4 + length;
    }
    EXPECT_EQ(bodies.size(), expected.size());
    EXPECT_TRUE(bodies == expected) << "answers lost, cut or out of order";
}

// The real binary with 64 descriptors: flooded with connections, it pauses accepting instead of
// spinning, and answers again once they are gone.
TEST(CloudConnections, RunningOutOfDescriptorsPausesInsteadOfSpinning) {
    TempDir dir;
    auto log = dir.path() / "out.log";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        auto data = (dir.path() / "data").string();
        ::execl(VELQUOR_CLOUD_BIN, VELQUOR_CLOUD_BIN, "--port", "0", "--data-dir", data.c_str(), "--access-log", "off", "--threads", "2",
                "--max-connections", "100000", nullptr);
        ::_exit(127);
    }
    uint16_t port = 0;
    for (int i = 0; i < 100 && !port; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto at = text.find("listening on http://127.0.0.1:");
        if (at != std::string::npos) port = uint16_t(std::stoi(text.substr(at + 30)));
    }
    ASSERT_NE(port, 0) << "the server did not start";
    auto cpu_ticks = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string f;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i)
            if (i == 14 || i == 15) ticks += std::stol(f);
        return ticks;
    };
    std::vector<int> flood;
    for (int i = 0; i < 150; ++i)
        if (int fd = connect_to(port); fd >= 0) flood.push_back(fd);
    long before = cpu_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long used = cpu_ticks() - before;
    // A busy accept loop burns every tick of its threads; a paused one next to none.
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "ticks used in 1.5 s: " << used;
    for (int fd : flood) ::close(fd);
    unsigned status = 0;
    for (int i = 0; i < 50 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            status = http_request(port, "GET", "/health").status;
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(status, 200u);
    ::kill(pid, SIGTERM);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
}

TEST(CloudConnections, ASecondServerOnThePortOrTheDataDirectoryDoesNotStart) {
    TestServer first;
    try {
        TestServer second([&](Settings& st) { st.port = first.port(); });
        ADD_FAILURE() << "a second server started on port " << first.port();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
    try {
        TestServer third([&](Settings& st) { st.data_dir = first.data_dir() / "data"; });
        ADD_FAILURE() << "a second server started on the same data directory";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in use by another velquor-cloud"), std::string::npos) << e.what();
    }
    EXPECT_EQ(http_request(first.port(), "GET", "/health").status, 200u);
}

// Files and folders: what the server creates is its owner's alone; what it did not create keeps its mode;
// a data directory it cannot write stops it at start-up with a message that says so.
TEST(CloudStartup, FilesAreOwnerOnlyAndAnUnwritableDataDirectoryIsRefused) {
    TempDir dir;
    auto shared = dir.path() / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0755);
    auto log = dir.path() / "access.log";
    {
        TestServer s([&](Settings& st) {
            st.data_dir = shared;
            st.access_log = log.string();
        });
        EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
    }
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(shared), 0755u) << "the server changed the mode of a folder it did not create";
    EXPECT_EQ(mode(shared / "velquor.sqlite3"), 0600u);
    EXPECT_EQ(mode(shared / "keys"), 0700u);
    EXPECT_EQ(mode(log), 0600u);
    {
        TestServer fresh;
        EXPECT_EQ(mode(fresh.data_dir() / "data"), 0700u);
    }
    // sysfs refuses new files even to root.
    try {
        TestServer s([](Settings& st) { st.data_dir = "/sys/kernel"; });
        ADD_FAILURE() << "started on a data directory that cannot be written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be written"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace velquor::cloud::test
