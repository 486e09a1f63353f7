#pragma once
// Argon2id password hashes (libsodium) on a few worker threads of their own with a bounded queue:
// a hash takes tens of milliseconds and 19 MiB on purpose, so it must never run on a request thread,
// and a flood of sign-ins must queue up to a limit and then be turned away rather than eat the memory.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquor::cloud {

class PasswordHasher {
public:
    // OWASP's minimum for Argon2id: 19 MiB, 2 passes, 1 lane.
    static constexpr unsigned long long OPS_LIMIT = 2;
    static constexpr size_t MEM_LIMIT = 19u * 1024 * 1024;

    PasswordHasher(unsigned threads, size_t max_queue);
    ~PasswordHasher();

    // Each returns false, without calling done, when the queue is full. done runs on a hashing thread;
    // hash gives an empty string if it could not get the memory.
    bool hash(std::string password, std::function<void(std::string hash)> done);
    bool verify(std::string hash, std::string password, std::function<void(bool matches)> done);
    // Checks a password against a hash of nothing, so that an unknown e-mail costs as long as a known one.
    bool verify_nothing(std::string password, std::function<void()> done);

    void stop();

    static std::string hash_now(const std::string& password);
    static bool verify_now(const std::string& hash, const std::string& password);

private:
    bool enqueue(std::function<void()> task);
    void loop();

    std::string _dummy_hash;
    size_t _max_queue;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _tasks;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace velquor::cloud
