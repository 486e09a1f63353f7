// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
// The browser half of DataDir: the folder's files are held by data_dir.js (in memory, kept in IndexedDB,
// with a localStorage copy of each change until IndexedDB has it), without Emscripten's file system.
#include <platform/DataDir.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"

// Loads what an earlier visit saved. Only JavaScript is touched, so the page may start it while the
// game's code is still downloading (Module.preInit); it runs once.
EM_JS(void, velquor_files_load, (), { velquorFiles.load(); });

// When the files are in: ready runs (at once if they already are).
EM_JS(void, velquor_files_then, (), {
    velquorFiles.then = function() {
        velquorFiles.then = null;
        Module._velquor_data_dir_ready();
    };
    if (velquorFiles.done) velquorFiles.then();
});

EM_JS(int, velquor_file_size, (const char* path), {
    var bytes = velquorFiles.files[UTF8ToString(path)];
    return bytes ? bytes.length : -1;
});

EM_JS(void, velquor_file_copy, (const char* path, char* out), { HEAPU8.set(velquorFiles.files[UTF8ToString(path)], out); });

EM_JS(void, velquor_file_put, (const char* path, const char* name, const char* data, size_t size, int write_ahead), {
    velquorFiles.put(UTF8ToString(path), UTF8ToString(name), HEAPU8.slice(data, data + size), write_ahead ? UTF8ToString(data, size) : null);
});

EM_JS(int, velquor_file_remove, (const char* path, const char* name), {
    return velquorFiles.remove(UTF8ToString(path), UTF8ToString(name));
});

EM_JS(int, velquor_file_rename, (const char* from, const char* to, const char* from_name, const char* to_name), {
    return velquorFiles.rename(UTF8ToString(from), UTF8ToString(to), UTF8ToString(from_name), UTF8ToString(to_name));
});

// The names in a folder, each followed by a slash (which no name holds), into out when it is given.
EM_JS(int, velquor_file_names, (const char* dir, char* out), {
    var bytes = new TextEncoder().encode(velquorFiles.names(UTF8ToString(dir)).map(function(n) { return n + '/'; }).join(""));
    if (out) HEAPU8.set(bytes, out);
    return bytes.length;
});

namespace platform {

namespace {

std::function<void()>& ready_callback() {
    // Held by the function, not the program: one page has one data folder and one start-up.
    static std::function<void()> ready;
    return ready;
}

}  // namespace

std::filesystem::path DataDir::default_root() { return "/velquor"; }

ReadFile::~ReadFile() = default;

std::ptrdiff_t ReadFile::read(char* buffer, size_t size) {
    const size_t n = std::min(size, _contents.size() - _at);
    std::memcpy(buffer, _contents.data() + _at, n);
    _at += n;
    return static_cast<std::ptrdiff_t>(n);
}

bool DataDir::exists(std::string_view name) const {
    return is_valid_name(name) && velquor_file_size(path_of(name).c_str()) >= 0;
}

std::optional<std::string> DataDir::read(std::string_view name) const {
    if (!is_valid_name(name)) return std::nullopt;
    const std::string path = path_of(name).string();
    const int size = velquor_file_size(path.c_str());
    if (size < 0) return std::nullopt;
    std::string contents(static_cast<size_t>(size), '\0');
    if (size > 0) velquor_file_copy(path.c_str(), contents.data());
    return contents;
}

std::optional<ReadFile> DataDir::open(std::string_view name) const {
    auto contents = read(name);
    if (!contents) return std::nullopt;
    return ReadFile(std::move(*contents));
}

bool DataDir::write_atomic(std::string_view name, std::string_view contents, bool owner_only) {
    // A file is replaced whole in memory and in one IndexedDB transaction: no temporary is needed.
    // owner_only has no meaning for IndexedDB, whose only owner is the page's origin; it keeps the file
    // (the saved sign-in) out of the localStorage copy.
    if (!is_valid_name(name)) return false;
    const std::string key(name);
    velquor_file_put(path_of(name).c_str(), key.c_str(), contents.data(), contents.size(), owner_only ? 0 : 1);
    return true;
}

bool DataDir::remove(std::string_view name) {
    if (!is_valid_name(name)) return false;
    const std::string key(name);
    return velquor_file_remove(path_of(name).c_str(), key.c_str()) != 0;
}

DataDir::Move DataDir::_move_unless_taken(std::string_view from, std::string_view to) {
    if (exists(to)) return Move::Taken;
    const std::string from_key(from), to_key(to);
    return velquor_file_rename(path_of(from).c_str(), path_of(to).c_str(), from_key.c_str(), to_key.c_str()) ? Move::Moved : Move::Failed;
}

std::vector<std::string> DataDir::remove_stale_temporaries() {
    // This folder never holds temporaries; what an older version left mid-save (".NAME.tmp") still goes.
    const std::string dir = _root.string();
    std::string names(static_cast<size_t>(velquor_file_names(dir.c_str(), nullptr)), '\0');
    if (!names.empty()) velquor_file_names(dir.c_str(), names.data());
    std::vector<std::string> removed;
    for (size_t at = 0, slash; (slash = names.find('/', at)) != std::string::npos; at = slash + 1) {
        const std::string name = names.substr(at, slash - at);
        if (name.size() > 5 && name[0] == '.' && name.ends_with(".tmp") && remove(name)) removed.push_back(name);
    }
    return removed;
}

void mount_web_data_dir(std::function<void()> ready) {
    ready_callback() = std::move(ready);
    velquor_files_load();
    velquor_files_then();
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void velquor_data_dir_ready() {
    auto ready = std::move(platform::ready_callback());
    platform::ready_callback() = nullptr;
    if (ready) ready();
}
