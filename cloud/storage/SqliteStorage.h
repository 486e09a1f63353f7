#pragma once
// The embedded default: one SQLite file in WAL mode. Readers take a connection from a small pool, so
// request threads read in parallel; all writes go through one writer connection that commits them in
// groups (see WriteQueue). With SyncMode::Full a group is answered once the log is flushed to disk by a
// syncer thread, while the writer already runs the next groups (see docs/cloud.md, "Durability").
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cloud/Settings.h"
#include "cloud/storage/SqliteDb.h"
#include "cloud/storage/Storage.h"
#include "cloud/storage/WriteQueue.h"

namespace velquor::cloud {

class SqliteStorage : public Storage {
public:
    // Flushes a file to disk (fdatasync); true when it did. Replaced by tests to hold or fail a flush.
    using FlushFile = std::function<bool(int fd)>;
    SqliteStorage(const std::filesystem::path& file, SyncMode sync, FlushFile flush = {});
    ~SqliteStorage() override;

    std::optional<UserRecord> user_by_id(const std::string& uid) override;
    std::optional<UserRecord> user_by_email(const std::string& email) override;
    std::optional<RefreshLookup> refresh_token(const std::string& token_hash) override;
    std::optional<OobCode> oob_code(const std::string& code_hash) override;
    std::optional<StoredDocument> document(const std::string& collection, const std::string& id) override;
    std::vector<StoredDocument> ordered_documents(const std::string& collection, const std::string& field, bool descending,
                                                  size_t limit) override;
    std::vector<StoredDocument> query(const DocumentQuery& query) override;
    void write(std::function<void(WriteTransaction&)> apply, std::function<void(bool)> done) override;
    void note_refresh(const std::string& uid, int64_t ms) override;
    bool healthy() override;
    void close() override;

private:
    class Reader;  // a pooled read connection, returned when it goes out of scope
    Reader reader();
    void run_batch(std::vector<WriteJob>& batch);
    void purge_expired(int64_t now_ms);
    void checkpoint_loop();
    // Full: committed groups wait here for a flush of the log that started after their commit.
    struct Unflushed {
        uint64_t seq = 0;
        std::vector<WriteJob> jobs;
        std::vector<bool> ok;
    };
    void flush_loop(size_t slot);
    int log_fd(size_t slot);
    static void answer(std::vector<WriteJob>& jobs, const std::vector<bool>& ok, bool kept);
    static constexpr size_t FLUSHERS = 4;  // flushes in flight at once: the disk takes them together
    static constexpr auto CHECKPOINT_EVERY = std::chrono::milliseconds(200);
    static constexpr unsigned CHECKPOINT_COMMITS = 256;  // or sooner, when this many commits wait
    static constexpr int64_t PURGE_EVERY_MS = 5 * 60 * 1000;
    int64_t _last_purge_ms = 0;

    std::filesystem::path _file;
    std::unique_ptr<SqliteDb> _writer;
    std::mutex _pool_mutex;
    std::vector<std::unique_ptr<SqliteDb>> _pool;
    // A connection per thread where it can be: one that moves between cores brings its page cache and its
    // statements' memory along to the other core's cache, line by line. The pool serves whoever finds
    // its thread's slot taken.
    struct alignas(64) ReaderSlot {
        std::atomic<bool> taken{false};
        std::unique_ptr<SqliteDb> db;
    };
    std::array<ReaderSlot, 16> _slots;
    // Refresh times to write, kept by each thread apart for the same reason, gathered by the writer.
    struct alignas(64) RefreshTimes {
        std::mutex mutex;
        std::unordered_map<std::string, int64_t> times;
    };
    std::array<RefreshTimes, 16> _refreshes;
    std::unique_ptr<SqliteDb> _checkpointer_db;
    std::mutex _checkpoint_mutex;
    std::condition_variable _checkpoint_wake;
    unsigned _commits_since_checkpoint = 0;
    bool _checkpoint_stop = false;
    std::thread _checkpointer;
    bool _flush_log = false;  // SyncMode::Full
    FlushFile _flush;
    std::filesystem::path _log_file;
    std::vector<int> _log_fds;  // one open file per flusher, so that each sees every write-back error
    std::mutex _flush_mutex;
    std::condition_variable _flush_wake;
    std::deque<Unflushed> _unflushed;  // in commit order
    uint64_t _committed_seq = 0, _flush_started_upto = 0;
    bool _flush_stop = false;
    std::atomic<bool> _flush_failed{false};  // for good: what the disk refused may be lost from its cache
    std::vector<std::thread> _flushers;
    std::unique_ptr<WriteQueue> _queue;
    bool _closed = false;
    std::atomic<bool> _commit_failed{false};  // until the next commit succeeds
};

}  // namespace velquor::cloud
