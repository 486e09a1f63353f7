#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A file open for reading, closed when it goes. Plain C files natively (the web build carries no
// iostreams); in the browser the folder's files are in memory, and this reads a copy of one.
class ReadFile {
public:
    explicit ReadFile(std::FILE* file) : _file(file) {}
    explicit ReadFile(std::string contents) : _contents(std::move(contents)) {}
    ReadFile(ReadFile&& other) noexcept
        : _file(std::exchange(other._file, nullptr)), _contents(std::move(other._contents)), _at(other._at) {}
    ReadFile& operator=(ReadFile&&) = delete;
    ~ReadFile();
    // The bytes read into buffer: 0 at the end of the file, -1 on a read error.
    std::ptrdiff_t read(char* buffer, size_t size);

private:
    std::FILE* _file = nullptr;
    std::string _contents;
    size_t _at = 0;
};

// The per-user data directory (saved sign-in, local scores). Files are addressed by plain names;
// anything that could reach outside the directory is refused.
class DataDir {
public:
    explicit DataDir(std::filesystem::path root);
    ~DataDir();  // finishes the writes still pending
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    // $XDG_DATA_HOME/velquor, else ~/.local/share/velquor (natively).
    static std::filesystem::path default_root();
    static bool is_valid_name(std::string_view name);

    const std::filesystem::path& root() const { return _root; }
    // What `root / name` gives for a valid name, joined as text: the path's parser (and what it links
    // into the web build) is not needed for that.
    std::filesystem::path path_of(std::string_view name) const;

    bool exists(std::string_view name) const;
    std::optional<std::string> read(std::string_view name) const;
    std::optional<ReadFile> open(std::string_view name) const;  // nothing when it is not there or cannot be opened

    // Either the old contents or the new ones are on disk afterwards, never a mix, even if the
    // process dies midway: the data goes to a temporary file in the same directory, is synced, and is
    // renamed over the old file. owner_only creates the file with mode 0600 (tokens live there).
    // Creates the directory when it is missing.
    bool write_atomic(std::string_view name, std::string_view contents, bool owner_only = false);

    // As write_atomic, but natively the writing and its syncs happen on a thread of the directory's own,
    // so that the caller pays only for handing the text over (a sync costs milliseconds). A later write
    // of a name replaces one of it not yet begun. Reads, removals and set_aside of that name wait for
    // it. In the browser, whose files are in memory and go to IndexedDB on their own, it is write_atomic.
    // False when the last background write of this name failed (said once, at the next write).
    bool write_atomic_soon(std::string_view name, std::string contents);
    void wait_for_writes();

    bool remove(std::string_view name);  // true when a file was removed

    // Renames a file out of the way without replacing anything: name + suffix, or name + suffix + ".2",
    // ".3"… when that is taken. The new name, or nothing when the file could not be moved.
    std::optional<std::string> set_aside(std::string_view name, std::string_view suffix);

    // Removes the temporaries of write_atomic that a crash mid-save left behind (never one that a live
    // process may still be writing); the names removed.
    std::vector<std::string> remove_stale_temporaries();

private:
    struct Writer;
    void _settle(std::string_view name) const;  // waits for a background write of that name
    // set_aside's step on each platform: renames from to to, unless something is already called to.
    enum class Move { Moved, Taken, Failed };
    Move _move_unless_taken(std::string_view from, std::string_view to);
    std::filesystem::path _root;
    std::unique_ptr<Writer> _writer;
};

}  // namespace platform
