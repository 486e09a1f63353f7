/*
 * Checks posted runs by handing them to long-lived child processes. check() turns a run into one
 * line of JSON and queues it; a worker thread takes it, writes the line to its own child's stdin
 * and reads one line back as the verdict. The queue and the stop flag are shared under _mutex,
 * while a Child belongs to one thread and needs no lock. A request and its answer must stay
 * paired, so a child that fails midway is killed rather than reused, and the next job starts a new
 * one.
 */
#include "cloud/daily/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

extern char** environ;

namespace velquor::cloud {

namespace {

RunVerdict unavailable(std::string why) {
    RunVerdict v;
    v.kind = RunVerdict::Kind::Unavailable;
    v.error = std::move(why);
    return v;
}

// A pipe may take only part of the data, so the rest is offered again until nothing is left; an
// interrupted call is repeated.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

VerifierPool::VerifierPool(std::filesystem::path program, unsigned processes, size_t queue, unsigned timeout_ms)
    : _program(std::move(program)), _queue_limit(queue), _timeout_ms(timeout_ms) {
    // Started in the body, once the mutex and queue exist, because a thread uses them at once.
    // Zero processes still gives one thread, or queued runs would wait for ever.
    for (unsigned i = 0; i < std::max(1u, processes); ++i) _threads.emplace_back([this] { _work(); });
}

VerifierPool::~VerifierPool() { stop(); }

bool VerifierPool::check(std::string day, std::string log, std::function<void(RunVerdict)> done) {
    // Newlines inside the log are escaped by the dump, so the one added below is the only raw
    // newline and ends the request. Invalid UTF-8 is replaced, where the default handler would
    // throw.
    std::string request = nlohmann::json{{"day", std::move(day)}, {"log", std::move(log)}}.dump(-1, ' ', false,
                                                                                                nlohmann::json::error_handler_t::replace);
    request += '\n';
    {
        std::lock_guard lock(_mutex);
        // Only waiting runs count, not those being checked: with 2 busy threads and a limit of 8,
        // ten can be in hand.
        if (_stopping || _jobs.size() >= _queue_limit) return false;
        _jobs.push_back({std::move(request), std::move(done)});
    }
    _wake.notify_one();
    return true;
}

void VerifierPool::stop() {
    std::deque<Job> left;
    {
        std::lock_guard lock(_mutex);
        // The destructor calls this again after an explicit stop() and finds nothing to join.
        if (_stopping && _threads.empty()) return;
        _stopping = true;
        left.swap(_jobs);
    }
    _wake.notify_all();
    // These callbacks run on the thread that called stop(), with the mutex released, so one that
    // calls check() gets false and no deadlock.
    for (auto& job : left) job.done(unavailable("The server is stopping."));
    for (auto& t : _threads) t.join();
    _threads.clear();
}

bool VerifierPool::_spawn(Child& child) {
    int in[2], out[2];
    // Close-on-exec keeps children started by other threads from inheriting these ends; a stray
    // copy of a write end would hide the end of file. The dup2 copies on 0 and 1 lose the flag and
    // survive.
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = _program.string();
    char* argv[] = {path.data(), const_cast<char*>("--serve"), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    child.pid = pid;
    child.to = in[1];
    child.from = out[0];
    child.pending.clear();
    return true;
}

// Also fits a child that never started. The wait reaps the process, and the reset pid makes the
// next _ask() spawn.
void VerifierPool::_kill(Child& child) {
    if (child.to >= 0) ::close(child.to);
    if (child.from >= 0) ::close(child.from);
    if (child.pid > 0) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
    }
    child = Child{};
}

RunVerdict VerifierPool::_ask(Child& child, const std::string& request) {
    if (child.pid <= 0 && !_spawn(child)) return unavailable("The daily challenge's checker could not be started.");
    if (!write_all(child.to, request.data(), request.size())) {
        _kill(child);
        return unavailable("The daily challenge's checker stopped.");
    }
    // Set once per request, so a child that sends its answer in small pieces gains no time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
    for (;;) {
        // A line may come in several reads, so the kept text is searched before waiting for more.
        auto newline = child.pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = child.pending.substr(0, newline);
            child.pending.erase(0, newline + 1);
            auto answer = nlohmann::json::parse(line, nullptr, false);
            if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) {
                _kill(child);
                return unavailable("The daily challenge's checker answered nonsense.");
            }
            RunVerdict v;
            if (answer["ok"].get<bool>()) {
                v.kind = RunVerdict::Kind::Scored;
                v.score = answer.value("score", int64_t(0));
                v.commands = answer.value("commands", int64_t(0));
                v.inputs = answer.value("inputs", std::string{});
                // A missing "inputs" reads as empty and ends here too, while a missing score or
                // commands counts as 0.
                if (v.inputs.empty() || v.inputs.size() > 64) {
                    _kill(child);
                    return unavailable("The daily challenge's checker answered nonsense.");
                }
            } else {
                v.kind = RunVerdict::Kind::Refused;
                v.error = answer.value("error", std::string("The run was refused."));
            }
            return v;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{child.from, POLLIN, 0};
        int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            // Stalled: the log is refused, and the process that stalled on it goes.
            _kill(child);
            RunVerdict v;
            v.kind = RunVerdict::Kind::Refused;
            v.error = "The run took too long to check.";
            return v;
        }
        char buffer[4096];
        ssize_t n = ::read(child.from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            _kill(child);
            RunVerdict v;
            v.kind = RunVerdict::Kind::Refused;
            v.error = "The run could not be checked.";
            return v;
        }
        // Tested before the append, so the kept text never exceeds 1 MiB plus one 4096-byte read.
        if (child.pending.size() > (1u << 20)) {
            _kill(child);
            return unavailable("The daily challenge's checker answered nonsense.");
        }
        child.pending.append(buffer, size_t(n));
    }
}

void VerifierPool::_work() {
    // A checker that has died makes writes to its pipe fail with EPIPE instead of a signal to the server.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    Child child;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_jobs.empty(); });
            // Woken with an empty queue means stopping.
            if (_jobs.empty()) break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job.done(_ask(child, job.request));
    }
    _kill(child);
}

}  // namespace velquor::cloud
