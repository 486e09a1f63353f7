// velquor-cloud as a process: killed with SIGKILL while writing, and stopped with SIGTERM, it keeps
// every write it acknowledged.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "test_server.h"

extern char** environ;

namespace velquor::cloud::test {
namespace {

using nlohmann::json;

class Process {
public:
    Process(const std::filesystem::path& data_dir, const std::filesystem::path& log, const std::string& sync = "normal") {
        std::vector<std::string> args = {
            VELQUOR_CLOUD_BIN,    "--port", "0", "--data-dir", data_dir.string(), "--threads", "2", "--access-log", "off",
            "--address-attempts", "100000", "--sync", sync};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
        for (int i = 0; i < 200 && !_port; ++i) {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            std::smatch m;
            if (std::regex_search(text, m, listening))
                _port = static_cast<uint16_t>(std::stoi(m[1]));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!_port) throw std::runtime_error("velquor-cloud did not start");
    }
    ~Process() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            wait();
        }
    }
    uint16_t port() const { return _port; }
    void signal(int sig) { ::kill(_pid, sig); }
    int wait() {
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        return status;
    }

private:
    pid_t _pid = -1;
    uint16_t _port = 0;
};

std::string auth_path(const std::string& op) { return "/identitytoolkit.googleapis.com/v1/accounts:" + op + "?key=k"; }

struct Writer {
    std::string uid, token;
};

// Writers that each bump the score of their own entry until told to stop; returns the last value each one
// got an acknowledgement for.
std::vector<int64_t> write_until(uint16_t port, const std::vector<Writer>& writers, std::atomic<bool>& stop) {
    std::vector<int64_t> acked(writers.size(), -1);
    std::vector<std::thread> threads;
    for (size_t w = 0; w < writers.size(); ++w) {
        threads.emplace_back([&, w] {
            for (int64_t i = 0; !stop.load(); ++i) {
                json body = {{"fields",
                              {{"player_name", {{"stringValue", "W"}}},
                               {"player_title", {{"stringValue", "Writer"}}},
                               {"icon_index", {{"integerValue", "0"}}},
                               {"score", {{"integerValue", std::to_string(i)}}}}}};
                try {
                    auto r = http_request(port, "PATCH", documents_path() + "/leaderboard/" + writers[w].uid, body.dump(),
                                          {{"Authorization", "Bearer " + writers[w].token}});
                    if (r.status == 200) acked[w] = i;
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    return acked;
}

std::vector<Writer> make_writers(uint16_t port, int n) {
    std::vector<Writer> out;
    for (int i = 0; i < n; ++i) {
        json body = {{"email", "w" + std::to_string(i) + "@example.com"}, {"password", "secret123"}};
        auto j = http_request(port, "POST", auth_path("signUp"), body.dump()).json();
        out.push_back({j["localId"], j["idToken"]});
    }
    return out;
}

void expect_kept(uint16_t port, const std::vector<Writer>& writers, const std::vector<int64_t>& acked) {
    for (size_t w = 0; w < writers.size(); ++w) {
        auto r = http_request(port, "GET", documents_path() + "/leaderboard/" + writers[w].uid);
        if (acked[w] < 0) continue;
        ASSERT_EQ(r.status, 200u) << r.body;
        int64_t stored = std::stoll(r.json()["fields"]["score"]["integerValue"].get<std::string>());
        // The write in flight when the server died may or may not be there; every acknowledged one is.
        EXPECT_GE(stored, acked[w]) << "writer " << w;
    }
}

// In both modes: full answers a group from the threads that flush the log, beside the writer.
class CloudProcessSync : public ::testing::TestWithParam<std::string> {};

TEST_P(CloudProcessSync, KilledWhileWritingItKeepsEveryAcknowledgedWrite) {
    TempDir dir;
    std::vector<Writer> writers;
    std::vector<int64_t> acked;
    {
        Process p(dir.path() / "data", dir.path() / "log1", GetParam());
        writers = make_writers(p.port(), 16);
        std::atomic<bool> stop{false};
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            p.signal(SIGKILL);
            stop = true;
        });
        acked = write_until(p.port(), writers, stop);
        killer.join();
        p.wait();
    }
    int64_t total = 0;
    for (auto a : acked) total += a + 1;
    EXPECT_GT(total, 0);
    Process again(dir.path() / "data", dir.path() / "log2", GetParam());
    expect_kept(again.port(), writers, acked);
    EXPECT_EQ(http_request(again.port(), "GET", "/health").status, 200u);
}

INSTANTIATE_TEST_SUITE_P(Modes, CloudProcessSync, ::testing::Values("normal", "full"));

TEST(CloudProcess, SigtermFinishesRequestsInFlightAndExitsCleanly) {
    TempDir dir;
    std::vector<Writer> writers;
    std::vector<int64_t> acked;
    {
        Process p(dir.path() / "data", dir.path() / "log1");
        writers = make_writers(p.port(), 4);
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            p.signal(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
        acked = write_until(p.port(), writers, stop);
        stopper.join();
        int status = p.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Process again(dir.path() / "data", dir.path() / "log2");
    expect_kept(again.port(), writers, acked);
}

}  // namespace
}  // namespace velquor::cloud::test
