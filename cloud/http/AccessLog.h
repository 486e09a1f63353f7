#pragma once
// One JSON line per request. Only the path is written, never the query string or a body, because
// queries and bodies carry API keys, codes and tokens.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velquor::cloud {

struct AccessEntry {
    std::string_view remote;
    std::string_view method;
    std::string_view path;
    unsigned status = 0;
    size_t bytes = 0;
    int64_t micros = 0;
};

class AccessLog {
public:
    // target: "-" for standard output, "off" or "" for nothing, otherwise a file appended to.
    explicit AccessLog(const std::string& target);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool enabled() const { return _file != nullptr; }
    void write(const AccessEntry& entry);

private:
    void flush_loop();

    std::FILE* _file = nullptr;
    bool _owns_file = false;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    bool _dirty = false;
    std::thread _flusher;
};

}  // namespace velquor::cloud
