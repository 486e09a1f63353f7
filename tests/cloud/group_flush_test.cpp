// Durable writes (--sync full): a group is answered only after a flush of the log that began after its
// commit, and a flush the disk refuses is never followed by a write reported as kept. The flush is held
// and released by the test; the database is a real SQLite file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <climits>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/storage/SqliteStorage.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

using namespace std::chrono_literals;

// Flushes that wait for the test: the n-th (counted once armed) returns when n have been released, and
// fails from `fail_from` on.
class HeldFlushes {
public:
    SqliteStorage::FlushFile hook() {
        return [this](int) {
            std::unique_lock lock(_mutex);
            if (!_armed) return true;  // start-up's own flush
            int n = ++_started;
            _wake.notify_all();
            _wake.wait(lock, [&] { return _released >= n; });
            return n < _fail_from;
        };
    }
    void arm(int fail_from = INT_MAX) {
        std::lock_guard lock(_mutex);
        _armed = true;
        _fail_from = fail_from;
    }
    void wait_started(int n) {
        std::unique_lock lock(_mutex);
        ASSERT_TRUE(_wake.wait_for(lock, 5s, [&] { return _started >= n; })) << "flush " << n << " never began";
    }
    void release(int n) {
        std::lock_guard lock(_mutex);
        _released = n;
        _wake.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _armed = false;
    int _started = 0, _released = 0, _fail_from = INT_MAX;
};

// Queues a write of one scratch document; the future says whether it was answered as kept.
std::future<bool> put(SqliteStorage& storage, const std::string& id) {
    auto answered = std::make_shared<std::promise<bool>>();
    auto result = answered->get_future();
    storage.write([id](WriteTransaction& tx) { tx.put_document({"scratch", id, R"({"n":{"integerValue":"1"}})", 1, 1}, nullptr); },
                  [answered](bool kept) { answered->set_value(kept); });
    return result;
}

bool answered(std::future<bool>& f, std::chrono::milliseconds within = 0ms) {
    return f.wait_for(within) == std::future_status::ready;
}

TEST(CloudGroupFlush, AWriteIsAnsweredOnlyAfterAFlushThatBeganAfterItsCommit) {
    TempDir dir;
    HeldFlushes flushes;
    SqliteStorage storage(dir.path() / "db.sqlite3", SyncMode::Full, flushes.hook());
    flushes.arm();
    auto a = put(storage, "a");
    flushes.wait_started(1);  // a is committed, its flush in progress
    auto b = put(storage, "b");
    flushes.wait_started(2);  // b committed while a's flush ran: a second flush takes it
    EXPECT_FALSE(answered(a, 50ms));
    flushes.release(1);
    ASSERT_TRUE(answered(a, 5s));
    EXPECT_TRUE(a.get());
    // The first flush began before b's commit, so it does not vouch for b.
    EXPECT_FALSE(answered(b, 100ms));
    flushes.release(2);
    ASSERT_TRUE(answered(b, 5s));
    EXPECT_TRUE(b.get());
    EXPECT_TRUE(storage.healthy());
}

TEST(CloudGroupFlush, AfterAFailedFlushNoWriteIsReportedAsKept) {
    TempDir dir;
    HeldFlushes flushes;
    SqliteStorage storage(dir.path() / "db.sqlite3", SyncMode::Full, flushes.hook());
    flushes.arm(/*fail_from=*/2);
    auto kept = put(storage, "kept");
    flushes.wait_started(1);
    flushes.release(1);
    ASSERT_TRUE(answered(kept, 5s));
    EXPECT_TRUE(kept.get());
    flushes.release(INT_MAX);
    auto lost = put(storage, "lost");
    ASSERT_TRUE(answered(lost, 5s));
    EXPECT_FALSE(lost.get());
    // The disk may have dropped pages it failed to write, whatever a later flush says: refused for good.
    auto later = put(storage, "later");
    ASSERT_TRUE(answered(later, 5s));
    EXPECT_FALSE(later.get());
    EXPECT_FALSE(storage.healthy());
}

TEST(CloudGroupFlush, ClosingAnswersEveryQueuedWrite) {
    TempDir dir;
    HeldFlushes flushes;
    auto storage = std::make_unique<SqliteStorage>(dir.path() / "db.sqlite3", SyncMode::Full, flushes.hook());
    flushes.arm();
    flushes.release(INT_MAX);
    std::vector<std::future<bool>> writes;
    for (int i = 0; i < 200; ++i) writes.push_back(put(*storage, "d" + std::to_string(i)));
    storage->close();
    for (auto& w : writes) {
        ASSERT_TRUE(answered(w));
        EXPECT_TRUE(w.get());
    }
    storage.reset();
    SqliteStorage reopened(dir.path() / "db.sqlite3", SyncMode::Full);
    EXPECT_TRUE(reopened.document("scratch", "d199").has_value());
}

// The storage keeps its lock on the file and the log's index in memory; its checkpoints must still carry the
// log into the database file while readers come and go.
TEST(CloudGroupFlush, TheLogIsCarriedIntoTheDatabaseFileWhileReadersRun) {
    TempDir dir;
    auto file = dir.path() / "db.sqlite3";
    SqliteStorage storage(file, SyncMode::Normal);
    std::atomic<bool> stop = false;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) storage.document("scratch", "marked");
        });
    std::promise<bool> kept;
    storage.write([](WriteTransaction& tx) { tx.put_document({"scratch", "marked", R"({"m":{"stringValue":"carried-over-7f3a"}})", 1, 1}, nullptr); },
                  [&](bool k) { kept.set_value(k); });
    ASSERT_TRUE(kept.get_future().get());
    auto in_file = [&] {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return bytes.find("carried-over-7f3a") != std::string::npos;
    };
    bool carried = false;
    for (auto until = std::chrono::steady_clock::now() + 10s; !carried && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(20ms);
        carried = in_file();
    }
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_TRUE(carried) << "no checkpoint copied the write into the database file";
    EXPECT_TRUE(storage.document("scratch", "marked").has_value());
}

}  // namespace
}  // namespace velquor::cloud::test
