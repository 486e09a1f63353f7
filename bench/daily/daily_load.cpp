// velquor-cloud checking posted daily runs on two cores (taskset; its checker processes inherit the
// pinning), as fast as clients can post them, while another client reads the leaderboard (an entry of every
// account) and the day's board in turns.
//
//     daily_load [--posts N] [--clients C] [--cpus LIST] [--hostile FILE]      (defaults 1000, 16, 0,1)
//
// --hostile FILE: every account posts the inputs of FILE instead (a log the checker refuses, as costly as
// the bounds allow), to see what such posts cost the server and its readers.
//
// Accounts are signed up first (their hashing is not measured), then every account posts today's run
// once: a greedy bot's, each account's through its own cities (every city has the same market, so each is
// another run with the same score; the server refuses a run another player posted), checked in full.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Bots.h"
#include "RunLog.h"
#include "game/accounts/DailyChallenge.h"
#include "http_client.h"

extern char** environ;

using namespace velquor::cloud::test;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

unsigned health(uint16_t port) {
    try {
        return http_request(port, "GET", "/health").status;
    } catch (const std::exception&) {
        return 0;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Reads {
    std::vector<double> board, daily;  // ms: the leaderboard's top 100, the daily board
};

// Reads the leaderboard's top 100 and the day's board in turns until told to stop.
Reads read_boards(uint16_t port, const std::string& today, std::atomic<bool>& stop) {
    const std::string query =
        R"({"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}})";
    Reads r;
    for (bool daily = false; !stop; daily = !daily) {
        auto t = Clock::now();
        if (daily)
            http_request(port, "GET", "/velquor/daily/v1/board?day=" + today);
        else
            http_request(port, "POST", "/v1/projects/demo-velquor/databases/(default)/documents:runQuery", query,
                         {{"Content-Type", "application/json"}});
        (daily ? r.daily : r.board).push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return r;
}

// The log with its travels spelled by the digits of `n` in base 3: the first days' cities differ.
std::string through_cities(const std::string& log, size_t n) {
    std::string out = log;
    const std::string travel = "TravelButton";
    for (size_t at = 0; (at = out.find(travel, at)) != std::string::npos; at += travel.size()) {
        const size_t digit = at + travel.size();
        if (digit >= out.size() || out[digit] < '1' || out[digit] > '9') continue;
        out[digit] = char('1' + n % 3);
        n /= 3;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t posts = 1000, clients = 16;
    std::string cpus = "0,1", hostile_file;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--posts") posts = std::stoul(argv[i + 1]);
        else if (a == "--clients") clients = std::stoul(argv[i + 1]);
        else if (a == "--cpus") cpus = argv[i + 1];
        else if (a == "--hostile") hostile_file = argv[i + 1];
    }
    const auto content = *game::load_embedded_content().content;
    const std::string today = game::utc_day(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::string log;
    {
        headless::ScratchDataDir dir;
        sim::play_daily(today, "greedy", content, dir.path(), &log);
    }
    if (!hostile_file.empty()) {
        // The file's inputs under today's header: every post is checked to its end and refused.
        std::ifstream in(hostile_file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            std::fprintf(stderr, "daily_load: cannot read %s\n", hostile_file.c_str());
            return 1;
        }
        log = log.substr(0, log.find('\n') + 1) + text.substr(text.find('\n') + 1);
    }
    headless::ScratchDataDir data;
    const uint16_t port = free_port();
    std::vector<std::string> args = {"taskset", "-c", cpus, VELQUOR_CLOUD_BIN, "--port", std::to_string(port), "--data-dir",
                                     (data.path() / "cloud").string(), "--threads", "2", "--verifiers", "2", "--hash-threads", "2",
                                     "--access-log", "off", "--address-attempts", "10000000"};
    std::vector<char*> argvs;
    for (auto& s : args) argvs.push_back(s.data());
    argvs.push_back(nullptr);
    pid_t server = -1;
    if (posix_spawnp(&server, "taskset", nullptr, nullptr, argvs.data(), environ) != 0) {
        std::fprintf(stderr, "daily_load: cannot start velquor-cloud\n");
        return 1;
    }
    auto stop_server = [&] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    };
    for (int i = 0; i < 100 && health(port) != 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The accounts, signed up by the clients in parallel.
    std::vector<std::string> tokens(posts);
    std::atomic<size_t> next{0};
    auto sign_ups = [&] {
        for (size_t i; (i = next++) < posts;) {
            auto a = http_request(port, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                  json{{"email", "load" + std::to_string(i) + "@example.com"}, {"password", "secret123"}, {"returnSecureToken", true}}.dump(),
                                  {{"Content-Type", "application/json"}});
            tokens[i] = a.json().value("idToken", "");
            // The leaderboard the reader reads holds an entry of every account.
            if (!tokens[i].empty())
                http_request(port, "PATCH", "/v1/projects/demo-velquor/databases/(default)/documents/leaderboard/" + a.json().value("localId", ""),
                             json{{"fields",
                                   {{"player_name", {{"stringValue", "Load " + std::to_string(i)}}},
                                    {"player_title", {{"stringValue", "Tester"}}},
                                    {"icon_index", {{"integerValue", std::to_string(i % 12)}}},
                                    {"score", {{"integerValue", std::to_string(i * 7919 % 100000)}}}}}}
                                 .dump(),
                             {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + tokens[i]}});
        }
    };
    {
        std::vector<std::thread> t;
        for (size_t c = 0; c < clients; ++c) t.emplace_back(sign_ups);
        for (auto& x : t) x.join();
    }
    if (std::any_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t.empty(); })) {
        std::fprintf(stderr, "daily_load: a sign-up failed\n");
        stop_server();
        return 1;
    }

    // The leaderboard alone, then while every account posts its run.
    std::atomic<bool> stop{false};
    Reads idle;
    {
        std::thread reader([&] { idle = read_boards(port, today, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        reader.join();
    }
    stop = false;
    Reads busy;
    std::thread reader([&] { busy = read_boards(port, today, stop); });
    std::atomic<size_t> ok{0}, refused{0};
    std::mutex m;
    std::vector<double> post_ms;
    // The score the run plays to, from the checker's answer to a post that claims none; that account then
    // has nothing written and posts again with the rest.
    long long score = 0;
    {
        auto a = http_request(port, "POST", "/velquor/daily/v1/submit", json{{"day", today}, {"score", -1}, {"log", log}}.dump(),
                              {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + tokens[0]}});
        auto at = a.body.find("a score of ");
        if (at != std::string::npos) score = std::stoll(a.body.substr(at + 11));
    }
    next = 0;
    auto post = [&] {
        std::vector<double> mine;
        for (size_t i; (i = next++) < posts;) {
            const std::string body = json{{"day", today}, {"score", score}, {"log", through_cities(log, i)}}.dump();
            auto t = Clock::now();
            auto a = http_request(port, "POST", "/velquor/daily/v1/submit", body,
                                  {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + tokens[i]}});
            mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            (a.status == 200 ? ok : refused)++;
        }
        std::lock_guard lock(m);
        post_ms.insert(post_ms.end(), mine.begin(), mine.end());
    };
    const auto start = Clock::now();
    {
        std::vector<std::thread> t;
        for (size_t c = 0; c < clients; ++c) t.emplace_back(post);
        for (auto& x : t) x.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    reader.join();
    auto board = http_request(port, "GET", "/velquor/daily/v1/board?day=" + today).json();
    stop_server();
    std::printf("daily posts: %zu in %.2f s on cpus %s = %.0f verified posts/s (%zu written, %zu refused; board has %lld)\n", posts, seconds,
                cpus.c_str(), double(posts) / seconds, ok.load(), refused.load(), board.value("players", 0LL));
    std::printf("post latency ms: p50 %.1f  p99 %.1f\n", percentile(post_ms, 0.5), percentile(post_ms, 0.99));
    for (auto [name, before, during] : {std::tuple{"leaderboard runQuery top 100", &idle.board, &busy.board},
                                        std::tuple{"daily board GET          ", &idle.daily, &busy.daily}})
        std::printf("%s ms: idle p50 %.2f p99 %.2f (%zu) | under the posts p50 %.2f p99 %.2f (%zu)\n", name, percentile(*before, 0.5),
                    percentile(*before, 0.99), before->size(), percentile(*during, 0.5), percentile(*during, 0.99), during->size());
    std::printf("log: %zu bytes, %s, day %s\n", log.size(), hostile_file.empty() ? "greedy bot" : hostile_file.c_str(), today.c_str());
    return 0;
}
