#pragma once
// A thin RAII layer over the SQLite C API: a connection with its prepared statements, and statements
// whose parameters are always bound, never spliced into the SQL text.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velquor::cloud {

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& what, int code) : std::runtime_error(what), _code(code) {}
    int code() const { return _code; }

private:
    int _code;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binding starts at parameter 1 after each reset.
    SqliteStatement& bind(std::string_view text);
    SqliteStatement& bind(int64_t value);
    SqliteStatement& bind(double value);
    SqliteStatement& bind_null();
    // True while there is a row; throws on an error.
    bool step();
    void run();  // step to the end
    void reset();

    bool is_null(int column) const;
    int64_t integer(int column) const;
    std::string text(int column) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
    int _next = 1;
};

class SqliteDb {
public:
    // listed: the connection's statements go on the process-wide list below (the storage's connections).
    SqliteDb(const std::filesystem::path& file, bool read_only, bool listed = false);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(std::string_view sql);
    // A statement prepared once per connection and reset for each use.
    SqliteStatement& prepare(std::string_view sql);
    // The text of every statement a listed connection of this process has prepared, so that a test can
    // check the plan of each.
    static std::vector<std::string> statements_prepared();

private:
    sqlite3* _db = nullptr;
    bool _listed = false;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Looked up by the text without copying it: a prepare per query.
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, TextHash, std::equal_to<>> _statements;
};

}  // namespace velquor::cloud
