#include "cloud/storage/SqliteDb.h"

#include <pthread.h>

#include <mutex>
#include <set>

// SQLite leaves the type of a mutex to whoever supplies the mutex methods (see configure_sqlite).
struct sqlite3_mutex {
    pthread_mutex_t mutex;
};

namespace velquor::cloud {

namespace {
std::mutex seen_mutex;
std::set<std::string>& seen() {
    static std::set<std::string> texts;
    return texts;
}

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}
}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : _db(db) {
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &_stmt, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, "prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_stmt); }

SqliteStatement& SqliteStatement::bind(std::string_view text) {
    int rc = sqlite3_bind_text(_stmt, _next++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(_db, rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int64_t value) {
    int rc = sqlite3_bind_int64(_stmt, _next++, value);
    if (rc != SQLITE_OK) fail(_db, rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(double value) {
    int rc = sqlite3_bind_double(_stmt, _next++, value);
    if (rc != SQLITE_OK) fail(_db, rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind_null() {
    int rc = sqlite3_bind_null(_stmt, _next++);
    if (rc != SQLITE_OK) fail(_db, rc, "bind");
    return *this;
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(_db, rc, "step");
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
    _next = 1;
}

bool SqliteStatement::is_null(int column) const { return sqlite3_column_type(_stmt, column) == SQLITE_NULL; }

int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(_stmt, column); }

std::string SqliteStatement::text(int column) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))) : std::string();
}

namespace {

// SQLite's mutexes as its own pthread ones, but adaptive: the request threads take the WAL index's
// mutex at the start and end of every read, for a few instructions, and with plain mutexes a thread
// that met the other there went to sleep in the kernel and had to be woken (a futex call per refresh).
pthread_mutex_t make_mutex(bool recursive) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_t m;
    pthread_mutex_init(&m, &attr);
    pthread_mutexattr_destroy(&attr);
    return m;
}

sqlite3_mutex static_mutexes[SQLITE_MUTEX_STATIC_VFS3 + 1];

int mutex_init() {
    for (auto& m : static_mutexes) m.mutex = make_mutex(false);
    return SQLITE_OK;
}
int mutex_end() { return SQLITE_OK; }
sqlite3_mutex* mutex_alloc(int type) {
    if (type == SQLITE_MUTEX_FAST || type == SQLITE_MUTEX_RECURSIVE) return new sqlite3_mutex{make_mutex(type == SQLITE_MUTEX_RECURSIVE)};
    if (type < 2 || type > SQLITE_MUTEX_STATIC_VFS3) return nullptr;
    return &static_mutexes[type];
}
void mutex_free(sqlite3_mutex* m) {
    pthread_mutex_destroy(&m->mutex);
    delete m;
}
void mutex_enter(sqlite3_mutex* m) { pthread_mutex_lock(&m->mutex); }
int mutex_try(sqlite3_mutex* m) { return pthread_mutex_trylock(&m->mutex) == 0 ? SQLITE_OK : SQLITE_BUSY; }
void mutex_leave(sqlite3_mutex* m) { pthread_mutex_unlock(&m->mutex); }
int mutex_held(sqlite3_mutex*) { return 1; }

void configure_sqlite() {
    static const sqlite3_mutex_methods methods = {mutex_init, mutex_end,   mutex_alloc, mutex_free, mutex_enter,
                                                  mutex_try,  mutex_leave, mutex_held,  mutex_held};
    sqlite3_config(SQLITE_CONFIG_MUTEX, &methods);
    // Memory statistics take a process-wide mutex on every allocation, which the request threads then
    // fight over; nothing reads them.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace

SqliteDb::SqliteDb(const std::filesystem::path& file, bool read_only, bool listed) : _listed(listed) {
    // Only possible before SQLite's first use (else its defaults stay).
    static std::once_flag configured;
    std::call_once(configured, configure_sqlite);
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    // Only this process uses the file (the data directory's lock keeps a second server away), so SQLite's
    // "unix-excl" locks it once for the process and keeps the log's index in memory: a read then takes no
    // fcntl lock on the index file each time, which cost two system calls a read.
    int rc = sqlite3_open_v2(file.c_str(), &_db, flags, "unix-excl");
    if (rc != SQLITE_OK) {
        std::string msg = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        sqlite3_close(_db);
        _db = nullptr;
        throw SqliteError("cannot open " + file.string() + ": " + msg, rc);
    }
    sqlite3_busy_timeout(_db, 5000);
}

SqliteDb::~SqliteDb() {
    _statements.clear();
    sqlite3_close(_db);
}

void SqliteDb::exec(std::string_view sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(_db, std::string(sql).c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError(msg, rc);
    }
}

SqliteStatement& SqliteDb::prepare(std::string_view sql) {
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        std::string key(sql);
        it = _statements.emplace(key, std::make_unique<SqliteStatement>(_db, sql)).first;
        if (_listed) {
            std::lock_guard lock(seen_mutex);
            seen().insert(key);
        }
    }
    it->second->reset();
    return *it->second;
}

std::vector<std::string> SqliteDb::statements_prepared() {
    std::lock_guard lock(seen_mutex);
    return {seen().begin(), seen().end()};
}

}  // namespace velquor::cloud
