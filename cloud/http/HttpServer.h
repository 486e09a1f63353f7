#pragma once
// The HTTP/1.1 front: one io_context per thread, each with its own acceptor on the same port
// (SO_REUSEPORT within the process), so that the kernel spreads connections and no lock is shared
// between request threads. Connections are capped, idle ones and slow headers time out, and accept
// errors such as running out of file descriptors pause accepting instead of spinning.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/http/AccessLog.h"
#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

struct HttpServerOptions {
    std::string bind = "127.0.0.1";
    uint16_t port = 0;  // 0 picks a free port; port() tells which
    unsigned threads = 1;
    size_t max_body_bytes = 1 << 20;
    // Open connections at most, for all threads together; at the cap the longest idle one is closed
    // to make room, or the new one when none is idle.
    size_t max_connections = 20000;
    std::chrono::milliseconds idle_timeout{30000};
    std::chrono::milliseconds header_timeout{10000};
    std::chrono::milliseconds body_timeout{60000};
    // SO_REUSEPORT with other processes: off, so that a second server on the port fails to start.
    bool reuse_port = false;
    boost::asio::ip::address trusted_proxy = {};  // unspecified: X-Forwarded-For is never believed
};

class HttpServer {
public:
    HttpServer(HttpServerOptions options, RequestHandler& handler, AccessLog& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds every acceptor and starts the threads. Throws with a readable message if the port is taken.
    void start();
    uint16_t port() const { return _port; }
    size_t open_connections() const { return _open.load(); }
    // Stops accepting, closes idle connections, lets requests in flight finish and be answered, then joins.
    void stop();
    // The two halves of stop: the owner answers what waits on other threads (hashes, queued writes) in between.
    void stop_accepting();
    void join();

    struct Worker;  // one thread's io_context, acceptor and connections

private:
    HttpServerOptions _options;
    RequestHandler& _handler;
    AccessLog& _log;
    uint16_t _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<size_t> _open{0};
    std::vector<std::unique_ptr<Worker>> _workers;
    std::vector<Worker*> _all;
    std::vector<std::thread> _threads;
};

}  // namespace velquor::cloud
