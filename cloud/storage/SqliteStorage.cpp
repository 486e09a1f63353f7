#include "cloud/storage/SqliteStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "cloud/Clock.h"

#include "cloud/storage/SqliteTransaction.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

namespace {

// Written in the SQL that PostgreSQL also accepts (NUMERIC, TEXT, BIGINT-sized INTEGER, ON CONFLICT).
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS users (
  uid TEXT PRIMARY KEY,
  email TEXT UNIQUE,
  password_hash TEXT NOT NULL,
  email_verified INTEGER NOT NULL,
  disabled INTEGER NOT NULL,
  created_ms INTEGER NOT NULL,
  last_login_ms INTEGER NOT NULL,
  password_updated_ms INTEGER NOT NULL,
  valid_since_s INTEGER NOT NULL,
  last_refresh_ms INTEGER NOT NULL,
  token_version INTEGER NOT NULL,
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  revoked INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_uid ON refresh_tokens (uid);
CREATE TABLE IF NOT EXISTS oob_codes (
  code_hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  email TEXT NOT NULL,
  kind TEXT NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS oob_codes_by_uid ON oob_codes (uid);
CREATE INDEX IF NOT EXISTS oob_codes_by_expiry ON oob_codes (expires_ms);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_expiry ON refresh_tokens (expires_ms);
CREATE TABLE IF NOT EXISTS documents (
  collection TEXT NOT NULL,
  doc_id TEXT NOT NULL,
  fields TEXT NOT NULL,
  create_us INTEGER NOT NULL,
  update_us INTEGER NOT NULL,
  PRIMARY KEY (collection, doc_id)
);
CREATE TABLE IF NOT EXISTS document_order (
  collection TEXT NOT NULL,
  field TEXT NOT NULL,
  doc_id TEXT NOT NULL,
  type_rank INTEGER NOT NULL,
  num_value NUMERIC,
  text_value TEXT,
  PRIMARY KEY (collection, field, doc_id)
);
CREATE INDEX IF NOT EXISTS document_order_by_value
  ON document_order (collection, field, type_rank, num_value, text_value, doc_id);
-- A document's order rows are replaced on every write: without this the primary key serves only the
-- collection, and each write of the leaderboard read every order row of it. Made at open for older files.
CREATE INDEX IF NOT EXISTS document_order_by_document ON document_order (collection, doc_id);
)sql";

constexpr size_t READERS = 16;

// A small number for each thread, the same for as long as it runs: the index of its slots.
unsigned thread_slot() {
    static std::atomic<unsigned> threads{0};
    thread_local const unsigned index = threads.fetch_add(1, std::memory_order_relaxed);
    return index;
}
constexpr size_t MAX_BATCH = 512;

}  // namespace

class SqliteStorage::Reader {
public:
    Reader(SqliteStorage& owner, std::unique_ptr<SqliteDb> db) : _owner(owner), _db(std::move(db)) {}
    Reader(SqliteStorage& owner, ReaderSlot& slot) : _owner(owner), _slot(&slot) {}
    Reader(Reader&& other) noexcept : _owner(other._owner), _db(std::move(other._db)), _slot(std::exchange(other._slot, nullptr)) {}
    ~Reader() {
        if (_slot) {
            _slot->taken.store(false, std::memory_order_release);
            return;
        }
        if (!_db) return;
        std::lock_guard lock(_owner._pool_mutex);
        if (_owner._pool.size() < READERS) _owner._pool.push_back(std::move(_db));
    }
    SqliteDb& operator*() { return _slot ? *_slot->db : *_db; }

private:
    SqliteStorage& _owner;
    std::unique_ptr<SqliteDb> _db;
    ReaderSlot* _slot = nullptr;
};

SqliteStorage::SqliteStorage(const std::filesystem::path& file, SyncMode sync, FlushFile flush)
    : _file(file), _flush_log(sync == SyncMode::Full), _flush(std::move(flush)) {
    _writer = std::make_unique<SqliteDb>(file, false, true);
    _writer->exec("PRAGMA journal_mode = WAL");
    // In WAL mode NORMAL keeps every commit through a killed process (the log is in the kernel's cache).
    // Full keeps it through a power cut too, but not with SQLite's FULL, whose fsync inside COMMIT holds
    // the writer: the writer commits with NORMAL and syncer threads flush the log before a group is
    // answered, while the next groups already run (the argument is in docs/cloud.md, "Durability").
    _writer->exec("PRAGMA synchronous = NORMAL");
    _writer->exec(SCHEMA);
    // Databases made before the profile columns existed get them now.
    for (const char* column : {"display_name", "photo_url"}) {
        auto& st = _writer->prepare("SELECT COUNT(*) FROM pragma_table_info('users') WHERE name = ?");
        st.bind(std::string_view(column));
        bool present = st.step() && st.integer(0) > 0;
        st.reset();
        if (!present) _writer->exec(std::string("ALTER TABLE users ADD COLUMN ") + column + " TEXT NOT NULL DEFAULT ''");
    }
    purge_expired(now_ms());
    if (_flush_log) {
        if (!_flush)
            _flush = [](int fd) {
                int rc;
                do rc = ::fdatasync(fd);
                while (rc != 0 && errno == EINTR);
                return rc == 0;
            };
        _log_file = _file.string() + "-wal";
        for (size_t i = 0; i < FLUSHERS; ++i) _log_fds.push_back(-1);
        for (size_t i = 0; i < FLUSHERS; ++i)
            if (log_fd(i) < 0) throw std::runtime_error("cannot open " + _log_file.string() + ": " + std::strerror(errno));
        // The log's name in its folder must survive a power cut as well as its bytes.
        int dir = ::open(_file.parent_path().empty() ? "." : _file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        _flush(log_fd(0));  // and what start-up wrote (schema, purge)
    }
    // Checkpoints copy the log into the database with two fsyncs of their own; run in the commit that
    // crosses the threshold they stall the writer and every write waiting behind it. A thread of their
    // own runs them beside the writer (a passive checkpoint never blocks it).
    _writer->exec("PRAGMA wal_autocheckpoint = 0");
    _checkpointer_db = std::make_unique<SqliteDb>(file, false, true);
    _checkpointer_db->exec(sync == SyncMode::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    _checkpointer = std::thread([this] { checkpoint_loop(); });
    if (_flush_log)
        for (size_t i = 0; i < FLUSHERS; ++i) _flushers.emplace_back([this, i] { flush_loop(i); });
    _queue = std::make_unique<WriteQueue>([this](std::vector<WriteJob>& batch) { run_batch(batch); }, MAX_BATCH);
}

void SqliteStorage::checkpoint_loop() {
    std::unique_lock lock(_checkpoint_mutex);
    while (!_checkpoint_stop) {
        _checkpoint_wake.wait_for(lock, CHECKPOINT_EVERY, [this] { return _checkpoint_stop || _commits_since_checkpoint >= CHECKPOINT_COMMITS; });
        if (_checkpoint_stop) break;
        if (_commits_since_checkpoint == 0) continue;
        _commits_since_checkpoint = 0;
        lock.unlock();
        try {
            _checkpointer_db->exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const std::exception& e) {
            std::cerr << "velquor-cloud: a checkpoint failed: " << e.what() << "\n";
        }
        lock.lock();
    }
}

SqliteStorage::~SqliteStorage() { close(); }

int SqliteStorage::log_fd(size_t slot) {
    // SQLite keeps the log file while any connection is open; should it ever be made anew, flush the new one.
    int& fd = _log_fds[slot];
    struct stat ours {}, named {};
    if (fd >= 0 && ::fstat(fd, &ours) == 0 && ::stat(_log_file.c_str(), &named) == 0 && ours.st_ino == named.st_ino &&
        ours.st_dev == named.st_dev)
        return fd;
    if (fd >= 0) ::close(fd);
    // Read-only: only flushed through it. The log holds no locks of SQLite's, so this descriptor's close
    // cannot drop one.
    fd = ::open(_log_file.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

void SqliteStorage::answer(std::vector<WriteJob>& jobs, const std::vector<bool>& ok, bool kept) {
    for (size_t i = 0; i < jobs.size(); ++i) {
        try {
            jobs[i].done(kept && ok[i]);
        } catch (const std::exception& e) {
            std::cerr << "velquor-cloud: answering a write failed: " << e.what() << "\n";
        }
    }
}

void SqliteStorage::flush_loop(size_t slot) {
    std::unique_lock lock(_flush_mutex);
    for (;;) {
        _flush_wake.wait(lock, [this] { return _flush_stop || _committed_seq > _flush_started_upto; });
        if (_committed_seq <= _flush_started_upto) return;  // stopping, and nothing is left unflushed
        // Everything committed so far was written to the log before this flush starts, so it covers it all;
        // the other flushers take what commits while it runs.
        uint64_t upto = _committed_seq;
        _flush_started_upto = upto;
        lock.unlock();
        int fd = log_fd(slot);
        bool flushed = fd >= 0 && _flush(fd);
        lock.lock();
        if (!flushed && !_flush_failed) {
            std::cerr << "velquor-cloud: flushing the database log to disk failed (" << std::strerror(errno)
                      << "); no write is acknowledged until the server is restarted\n";
            _flush_failed = true;
        }
        std::vector<Unflushed> ready;
        while (!_unflushed.empty() && _unflushed.front().seq <= upto) {
            ready.push_back(std::move(_unflushed.front()));
            _unflushed.pop_front();
        }
        // A flush that failed anywhere may have lost pages of any group since, even one another flush covered.
        bool kept = flushed && !_flush_failed;
        lock.unlock();
        for (auto& group : ready) answer(group.jobs, group.ok, kept);
        ready.clear();  // the writes' bodies are freed here, not on the writer
        lock.lock();
    }
}

SqliteStorage::Reader SqliteStorage::reader() {
    auto& slot = _slots[thread_slot() % _slots.size()];
    if (!slot.taken.exchange(true, std::memory_order_acquire)) {
        try {
            if (!slot.db) slot.db = std::make_unique<SqliteDb>(_file, true, true);
        } catch (...) {
            slot.taken.store(false, std::memory_order_release);
            throw;
        }
        return Reader(*this, slot);
    }
    {
        std::lock_guard lock(_pool_mutex);
        if (!_pool.empty()) {
            auto db = std::move(_pool.back());
            _pool.pop_back();
            return Reader(*this, std::move(db));
        }
    }
    auto db = std::make_unique<SqliteDb>(_file, true, true);
    return Reader(*this, std::move(db));
}

std::optional<UserRecord> SqliteStorage::user_by_id(const std::string& uid) {
    auto r = reader();
    return read_user(*r, "uid", uid);
}

std::optional<UserRecord> SqliteStorage::user_by_email(const std::string& email) {
    auto r = reader();
    return read_user(*r, "email", email);
}

std::optional<RefreshLookup> SqliteStorage::refresh_token(const std::string& token_hash) {
    auto r = reader();
    return read_refresh_lookup(*r, token_hash);
}

std::optional<OobCode> SqliteStorage::oob_code(const std::string& code_hash) {
    auto r = reader();
    return read_oob_code(*r, code_hash);
}

std::optional<StoredDocument> SqliteStorage::document(const std::string& collection, const std::string& id) {
    auto r = reader();
    return read_document(*r, collection, id);
}

std::vector<StoredDocument> SqliteStorage::ordered_documents(const std::string& collection, const std::string& field, bool descending,
                                                             size_t limit) {
    DocumentQuery q;
    q.collection = collection;
    q.order_field = field;
    q.descending = descending;
    q.limit = limit;
    return query(q);
}

std::vector<StoredDocument> SqliteStorage::query(const DocumentQuery& q) {
    // Only fixed fragments go into the text; every value is bound.
    const char* dir = q.descending ? " DESC" : " ASC";
    std::optional<OrderKey> lo, hi;
    if (q.lower && !(lo = order_key(q.lower->value))) return {};
    if (q.upper && !(hi = order_key(q.upper->value))) return {};
    // A range only matches values of its own type, as in Firestore.
    if (lo && hi && lo->rank != hi->rank) return {};
    std::string sql;
    bool filtered = !q.filter_field.empty() && (lo || hi);
    if (q.order_field == "__name__" && !filtered) {
        sql = std::string("SELECT doc_id, fields, create_us, update_us FROM documents WHERE collection = ? ORDER BY doc_id") + dir +
              " LIMIT ?";
    } else {
        sql =
            "SELECT d.doc_id, d.fields, d.create_us, d.update_us FROM document_order o JOIN documents d "
            "ON d.collection = o.collection AND d.doc_id = o.doc_id WHERE o.collection = ? AND o.field = ?";
        auto bound = [&](const OrderKey& k, bool upper, bool inclusive) {
            sql += " AND o.type_rank = ?";
            if (k.text)
                sql += upper ? (inclusive ? " AND o.text_value <= ?" : " AND o.text_value < ?")
                             : (inclusive ? " AND o.text_value >= ?" : " AND o.text_value > ?");
            else if (k.integer || k.real)
                sql += upper ? (inclusive ? " AND o.num_value <= ?" : " AND o.num_value < ?")
                             : (inclusive ? " AND o.num_value >= ?" : " AND o.num_value > ?");
        };
        if (lo) bound(*lo, false, q.lower->inclusive);
        if (hi) bound(*hi, true, q.upper->inclusive);
        if (q.order_field == "__name__")
            sql += std::string(" ORDER BY o.doc_id") + dir;
        else
            sql += std::string(" ORDER BY o.type_rank") + dir + ", o.num_value" + dir + ", o.text_value" + dir + ", o.doc_id" + dir;
        sql += " LIMIT ?";
    }
    auto r = reader();
    auto& st = (*r).prepare(sql);
    st.bind(q.collection);
    if (!(q.order_field == "__name__" && !filtered)) {
        st.bind(filtered ? q.filter_field : q.order_field);
        for (const auto* k : {lo ? &*lo : nullptr, hi ? &*hi : nullptr}) {
            if (!k) continue;
            st.bind(int64_t{k->rank});
            if (k->text)
                st.bind(*k->text);
            else if (k->integer)
                st.bind(*k->integer);
            else if (k->real)
                st.bind(*k->real);
        }
    }
    st.bind(static_cast<int64_t>(q.limit));
    std::vector<StoredDocument> out;
    while (st.step()) out.push_back({q.collection, st.text(0), st.text(1), st.integer(2), st.integer(3)});
    return out;
}

void SqliteStorage::write(std::function<void(WriteTransaction&)> apply, std::function<void(bool)> done) {
    _queue->push({std::move(apply), std::move(done)});
}

void SqliteStorage::purge_expired(int64_t now) {
    _last_purge_ms = now;
    _writer
        ->prepare(
            "DELETE FROM refresh_tokens WHERE token_hash IN (SELECT token_hash FROM refresh_tokens WHERE expires_ms <= ? LIMIT 10000)")
        .bind(now)
        .run();
    _writer->prepare("DELETE FROM oob_codes WHERE code_hash IN (SELECT code_hash FROM oob_codes WHERE expires_ms <= ? LIMIT 10000)")
        .bind(now)
        .run();
}

void SqliteStorage::note_refresh(const std::string& uid, int64_t ms) {
    auto& mine = _refreshes[thread_slot() % _refreshes.size()];
    std::lock_guard lock(mine.mutex);
    auto& slot = mine.times[uid];
    slot = std::max(slot, ms);
}

bool SqliteStorage::healthy() {
    if (_commit_failed || _flush_failed) return false;
    try {
        auto r = reader();
        auto& st = (*r).prepare("SELECT 1");
        bool ok = st.step();
        st.reset();
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

void SqliteStorage::run_batch(std::vector<WriteJob>& batch) {
    std::unordered_map<std::string, int64_t> refreshes;
    for (auto& shard : _refreshes) {
        std::unordered_map<std::string, int64_t> taken;
        {
            std::lock_guard lock(shard.mutex);
            if (shard.times.empty()) continue;
            taken.swap(shard.times);
        }
        if (refreshes.empty()) {
            refreshes.swap(taken);
            continue;
        }
        for (auto& [uid, ms] : taken) {
            auto& slot = refreshes[uid];
            slot = std::max(slot, ms);
        }
    }
    // Expired refresh tokens and codes are of no use to anyone: dropped at start-up and then every few
    // minutes, a bounded number at a time, beside the writes.
    int64_t now = now_ms();
    if (now - _last_purge_ms >= PURGE_EVERY_MS) {
        try {
            purge_expired(now);
        } catch (const std::exception& e) {
            std::cerr << "velquor-cloud: purging expired tokens failed: " << e.what() << "\n";
        }
    }
    if (batch.empty() && refreshes.empty()) return;
    std::vector<bool> ok(batch.size(), true);
    if (_flush_failed) return answer(batch, ok, false);
    SqliteTransaction tx(*_writer);
    bool committed = false;
    try {
        // Prepared once, like every statement of a group (exec parses its text again each time).
        _writer->prepare("BEGIN IMMEDIATE").run();
        for (size_t i = 0; i < batch.size(); ++i) {
            // A savepoint per write: one that fails is undone alone and the rest of the group still commits.
            _writer->prepare("SAVEPOINT one_write").run();
            try {
                batch[i].apply(tx);
                _writer->prepare("RELEASE one_write").run();
            } catch (const WriteRefused&) {
                ok[i] = false;
                _writer->prepare("ROLLBACK TO one_write").run();
                _writer->prepare("RELEASE one_write").run();
            } catch (const std::exception& e) {
                ok[i] = false;
                std::cerr << "velquor-cloud: a write failed: " << e.what() << "\n";
                _writer->prepare("ROLLBACK TO one_write").run();
                _writer->prepare("RELEASE one_write").run();
            }
        }
        for (const auto& [uid, ms] : refreshes)
            _writer->prepare("UPDATE users SET last_refresh_ms = ? WHERE uid = ? AND last_refresh_ms < ?")
                .bind(ms)
                .bind(uid)
                .bind(ms)
                .run();
        _writer->prepare("COMMIT").run();
        committed = true;
        _commit_failed = false;
        {
            std::lock_guard lock(_checkpoint_mutex);
            if (++_commits_since_checkpoint >= CHECKPOINT_COMMITS) _checkpoint_wake.notify_one();
        }
    } catch (const std::exception& e) {
        // A full disk or an I/O error: nothing of the group was kept and nothing is acknowledged.
        std::cerr << "velquor-cloud: commit failed: " << e.what() << "\n";
        _commit_failed = true;
        try {
            _writer->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
    }
    if (committed && _flush_log) {
        // Answered by a flusher once the log is on disk; the writer goes on with the next group.
        std::lock_guard lock(_flush_mutex);
        _unflushed.push_back({++_committed_seq, std::move(batch), std::move(ok)});
        batch.clear();
        _flush_wake.notify_one();
        return;
    }
    answer(batch, ok, committed);
}

void SqliteStorage::close() {
    if (_closed) return;
    _closed = true;
    _queue->stop();
    {
        std::lock_guard lock(_flush_mutex);
        _flush_stop = true;
    }
    _flush_wake.notify_all();
    for (auto& t : _flushers) t.join();
    for (int fd : _log_fds)
        if (fd >= 0) ::close(fd);
    _log_fds.clear();
    {
        std::lock_guard lock(_checkpoint_mutex);
        _checkpoint_stop = true;
    }
    _checkpoint_wake.notify_one();
    if (_checkpointer.joinable()) _checkpointer.join();
    _checkpointer_db.reset();
    {
        std::lock_guard lock(_pool_mutex);
        _pool.clear();
    }
    for (auto& slot : _slots) slot.db.reset();
    try {
        _writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
    _writer.reset();
}

}  // namespace velquor::cloud
