/*
 * Runs Argon2id hashing on its own worker threads. hash, verify and verify_nothing each pack the
 * password and callback into a task and queue it under _mutex; loop takes tasks from the front and
 * runs them without the lock, callback included. stop ends the intake, lets the queue drain and
 * joins the threads, and the destructor calls it so that no thread outlives the members it uses.
 */
#include "cloud/auth/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

#include "cloud/auth/Crypto.h"

namespace velquor::cloud {

namespace {
// Unlike a plain memset, sodium_memzero is not dropped by the optimiser when the string is about
// to die.
void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
}
}  // namespace

// The resulting text carries its own salt and limits, so verify_now needs nothing but this string
// and the password.
std::string PasswordHasher::hash_now(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), OPS_LIMIT, MEM_LIMIT, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool PasswordHasher::verify_now(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

PasswordHasher::PasswordHasher(unsigned threads, size_t max_queue) : _max_queue(max_queue) {
    // Made before the threads start, as they read it without a lock. It uses the same limits as
    // real hashes, so checking against it costs the same.
    _dummy_hash = hash_now(random_token(16));
    for (unsigned i = 0; i < std::max(1u, threads); ++i) _threads.emplace_back([this] { loop(); });
}

PasswordHasher::~PasswordHasher() { stop(); }

bool PasswordHasher::enqueue(std::function<void()> task) {
    std::lock_guard lock(_mutex);
    // The limit counts waiting tasks only: with 2 threads and a limit of 100, up to 102 can be in
    // hand.
    if (_stopping || _tasks.size() >= _max_queue) return false;
    _tasks.push_back(std::move(task));
    _wake.notify_one();
    return true;
}

bool PasswordHasher::hash(std::string password, std::function<void(std::string)> done) {
    // The lambda is mutable so that wipe can overwrite its captured password, which happens before
    // the callback runs.
    return enqueue([password = std::move(password), done = std::move(done)]() mutable {
        std::string h;
        try {
            h = hash_now(password);
        } catch (const std::exception&) {
            // Out of memory: an empty hash tells the caller to answer "try later".
        }
        wipe(password);
        done(std::move(h));
    });
}

bool PasswordHasher::verify(std::string hash, std::string password, std::function<void(bool)> done) {
    return enqueue([hash = std::move(hash), password = std::move(password), done = std::move(done)]() mutable {
        bool ok = verify_now(hash, password);
        wipe(password);
        done(ok);
    });
}

bool PasswordHasher::verify_nothing(std::string password, std::function<void()> done) {
    return enqueue([this, password = std::move(password), done = std::move(done)]() mutable {
        verify_now(_dummy_hash, password);
        wipe(password);
        done();
    });
}

void PasswordHasher::stop() {
    {
        std::lock_guard lock(_mutex);
        // Set under the lock, or a thread that had just found nothing to do could miss the wake-up
        // and sleep on.
        _stopping = true;
    }
    _wake.notify_all();
    // A callback must not call stop, as its thread would then join itself. A second call finds no
    // threads left and does nothing.
    for (auto& t : _threads)
        if (t.joinable()) t.join();
    _threads.clear();
}

void PasswordHasher::loop() {
    for (;;) {
        // Declared inside the loop, so whatever the task captured is released before the thread
        // waits again.
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            // Queued work still runs on shutdown: a request waiting for it is still owed an answer.
            if (_tasks.empty()) return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception&) {
            // A fault in the code after the hash must not end the process; the work guard the task held
            // is released with it.
        }
    }
}

}  // namespace velquor::cloud
