#pragma once
// The checkers of the daily challenge: a few velquor-verify processes, each fed one posted run at a time
// over a pipe. The server holds no game code; a log that crashes or stalls a checker costs that process,
// which is killed and started again, and the run is refused.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquor::cloud {

struct RunVerdict {
    enum class Kind { Scored, Refused, Unavailable };
    Kind kind = Kind::Unavailable;
    int64_t score = 0;
    int64_t commands = 0;
    std::string inputs;  // names the run's inputs, when scored: the same run posted twice has the same
    std::string error;  // for the player, when refused or unavailable
};

class VerifierPool {
public:
    // program: velquor-verify; processes: how many run at once; queue: runs that may wait for one.
    VerifierPool(std::filesystem::path program, unsigned processes, size_t queue, unsigned timeout_ms = 10000);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Queues a run; done is called once, on a checker's thread. False (and done never called) when the
    // queue is full.
    bool check(std::string day, std::string log, std::function<void(RunVerdict)> done);
    // Answers what is queued as unavailable, stops the checkers and waits for them.
    void stop();

private:
    struct Job {
        std::string request;
        std::function<void(RunVerdict)> done;
    };
    struct Child {
        int pid = -1;
        int to = -1;    // its stdin
        int from = -1;  // its stdout
        std::string pending;  // read past the last answer
    };
    void _work();
    bool _spawn(Child& child);
    void _kill(Child& child);
    RunVerdict _ask(Child& child, const std::string& request);

    std::filesystem::path _program;
    size_t _queue_limit;
    unsigned _timeout_ms;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace velquor::cloud
