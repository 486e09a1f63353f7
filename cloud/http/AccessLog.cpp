/*
 * Writes one JSON line for each request into a buffered stream, which a background thread flushes.
 * write() builds its line alone, then takes the mutex to append it and set _dirty, a mark that
 * flush_loop() looks for about every 250 ms. When logging is off _file stays null, no thread
 * starts, and write() and the destructor return at once.
 */
#include "cloud/http/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <stdexcept>

#include "cloud/Clock.h"

namespace velquor::cloud {

namespace {
// Paths come from clients: escape what would break the JSON line or a terminal.
void append_escaped(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}
}  // namespace

AccessLog::AccessLog(const std::string& target) {
    if (target.empty() || target == "off") return;
    if (target == "-") {
        _file = stdout;
    } else {
        // Owner-only: the log holds the clients' addresses.
        int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        _file = fd < 0 ? nullptr : ::fdopen(fd, "a");
        if (!_file) {
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("cannot open the access log " + target + ": " + std::strerror(errno));
        }
        _owns_file = true;
    }
    // Buffered and flushed a few times a second: a line per request must not cost a system call each.
    std::setvbuf(_file, nullptr, _IOFBF, 1 << 16);
    _flusher = std::thread([this] { flush_loop(); });
}

AccessLog::~AccessLog() {
    if (!_file) return;
    {
        std::lock_guard lock(_mutex);
        // Set under the lock so the flusher can't miss it between its test of _stop and its wait.
        // No write() may still be running or follow, as the stream can be closed after the join.
        _stop = true;
    }
    _wake.notify_all();
    _flusher.join();
    std::fflush(_file);
    if (_owns_file) std::fclose(_file);
}

void AccessLog::write(const AccessEntry& e) {
    if (!_file) return;
    std::string line;
    line.reserve(160 + e.path.size());
    line += "{\"time\":\"";
    line += rfc3339_ms(now_ms());
    line += "\",\"remote\":\"";
    append_escaped(line, e.remote);
    line += "\",\"method\":\"";
    append_escaped(line, e.method);
    line += "\",\"path\":\"";
    // Cut before escaping, so 512 counts bytes of the raw path.
    append_escaped(line, e.path.substr(0, 512));
    line += "\",\"status\":" + std::to_string(e.status) + ",\"bytes\":" + std::to_string(e.bytes) + ",\"us\":" + std::to_string(e.micros) +
            "}\n";
    std::lock_guard lock(_mutex);
    std::fwrite(line.data(), 1, line.size(), _file);
    _dirty = true;
}

void AccessLog::flush_loop() {
    std::unique_lock lock(_mutex);
    while (!_stop) {
        // The wait lets go of the mutex, so writers can run meanwhile; a spurious wake only
        // flushes early.
        _wake.wait_for(lock, std::chrono::milliseconds(250));
        if (_dirty) {
            std::fflush(_file);
            _dirty = false;
        }
    }
}

}  // namespace velquor::cloud
