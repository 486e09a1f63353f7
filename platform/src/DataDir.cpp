/*
 * Maps plain names to files in one folder and writes them in the background. Callers leave texts
 * in a map shared under one mutex; a single thread takes them out and writes them with the mutex
 * released, and one condition variable signals both new work and finished writes. Waiting, removal
 * and destruction rely on that same state.
 */
#include <platform/DataDir.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// One thread per directory, started by the first background write: the latest text of each name
// waits in `pending` until the thread takes it.
struct DataDir::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::string, std::less<>> pending;
    // Covers the gap after a name leaves pending and before its write ends; without it a waiter
    // would return too early.
    std::string busy;  // the name being written now, empty when none
    std::map<std::string, bool, std::less<>> failed;
    bool stop = false;
    std::thread thread;
};

DataDir::DataDir(std::filesystem::path root) : _root(std::move(root)) {}

std::filesystem::path DataDir::path_of(std::string_view name) const {
    std::string path = _root.native();
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// The thread leaves its loop only once pending is empty, so texts still queued are written before
// join returns.
DataDir::~DataDir() {
    if (!_writer) return;
    {
        std::lock_guard lock(_writer->mutex);
        _writer->stop = true;
    }
    _writer->changed.notify_all();
    _writer->thread.join();
}

// False for an invalid name, or when an earlier background write of this name failed. In the
// second case the new text is queued all the same, and the failure is reported just once.
bool DataDir::write_atomic_soon(std::string_view name, std::string contents) {
#ifdef __EMSCRIPTEN__
    return write_atomic(name, contents);
#else
    if (!is_valid_name(name)) return false;
    if (!_writer) {
        _writer = std::make_unique<Writer>();
        // The thread keeps this, so the object must stay at its address until the destructor has
        // joined.
        _writer->thread = std::thread([this, w = _writer.get()] {
            std::unique_lock lock(w->mutex);
            for (;;) {
                w->changed.wait(lock, [w] { return w->stop || !w->pending.empty(); });
                if (w->pending.empty()) return;  // stopping, with everything written
                auto next = w->pending.begin();
                std::string file = next->first, text = std::move(next->second);
                w->pending.erase(next);
                w->busy = file;
                // Callers can queue a newer text for the same name during the disk write; the next
                // round picks it up.
                lock.unlock();
                const bool ok = write_atomic(file, text);
                lock.lock();
                w->busy.clear();
                if (!ok) w->failed[file] = true;
                w->changed.notify_all();
            }
        });
    }
    std::lock_guard lock(_writer->mutex);
    bool ok = true;
    if (auto f = _writer->failed.find(name); f != _writer->failed.end()) {
        ok = false;
        _writer->failed.erase(f);
    }
    // Replaces a text not yet taken, so two quick saves of one name may cost a single write.
    _writer->pending[std::string(name)] = std::move(contents);
    _writer->changed.notify_all();
    return ok;
#endif
}

void DataDir::wait_for_writes() {
    if (!_writer) return;
    std::unique_lock lock(_writer->mutex);
    _writer->changed.wait(lock, [w = _writer.get()] { return w->pending.empty() && w->busy.empty(); });
}

// Waits for this one name, neither queued nor being written; other names may still be pending.
void DataDir::_settle(std::string_view name) const {
    if (!_writer) return;
    std::unique_lock lock(_writer->mutex);
    _writer->changed.wait(lock, [w = _writer.get(), name] { return w->busy != name && w->pending.find(name) == w->pending.end(); });
}

bool DataDir::is_valid_name(std::string_view name) {
    // Two dots in a row are refused anywhere, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

// With "save" and ".bad" the targets tried are "save.bad", "save.bad.2" and so on to
// "save.bad.1000". Only a taken target leads to the next try; any other failure ends the search.
std::optional<std::string> DataDir::set_aside(std::string_view name, std::string_view suffix) {
    if (!exists(name)) return std::nullopt;
    const std::string base = std::string(name) + std::string(suffix);
    for (int n = 1; n <= 1000; ++n) {
        const std::string target = n == 1 ? base : base + "." + std::to_string(n);
        if (!is_valid_name(target)) return std::nullopt;
        switch (_move_unless_taken(name, target)) {
            case Move::Moved: return target;
            case Move::Failed: return std::nullopt;
            case Move::Taken: break;
        }
    }
    return std::nullopt;
}

#ifndef __EMSCRIPTEN__
// The browser's, with no writer thread, is in web/DataDirWeb.cpp.
bool DataDir::remove(std::string_view name) {
    if (!is_valid_name(name)) return false;
    // A write not yet begun is dropped rather than left to bring the file back.
    if (_writer) {
        std::unique_lock lock(_writer->mutex);
        if (auto p = _writer->pending.find(name); p != _writer->pending.end()) _writer->pending.erase(p);
        // A write already begun cannot be dropped, so it must finish first or it could recreate
        // the file after the removal.
        _writer->changed.wait(lock, [w = _writer.get(), name] { return w->busy != name; });
    }
    std::error_code ec;
    return std::filesystem::remove(path_of(name), ec);
}
#endif

}  // namespace platform
