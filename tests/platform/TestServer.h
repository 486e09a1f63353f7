#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 for client tests: each connection gets one scripted reply.
class TestServer {
public:
    struct Reply {
        enum class Kind { Send, Close, Hang };
        Kind kind = Kind::Send;
        std::string bytes;  // written as they are, then the connection is closed
    };
    // Called with the request head and body as received, or with "" when the server speaks first.
    using Handler = std::function<Reply(const std::string& request)>;

    // speak_first: reply as soon as the connection is accepted, without reading (a peer that is not
    // what the client expects, such as plain text where TLS should be).
    explicit TestServer(Handler handler, bool speak_first = false);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t port() const { return _port; }
    std::string url(const std::string& path = "/") const;
    std::vector<std::string> requests() const;

    static Reply answer(int status, const std::string& body, const std::string& extra_headers = "");

private:
    void accept_loop();
    void serve(int fd);
    bool wait_readable(int fd) const;  // false once the server stops

    Handler _handler;
    bool _speak_first;
    int _listen_fd = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<std::string> _requests;
    std::vector<std::thread> _workers;
    std::thread _acceptor;
};

// A port on 127.0.0.1 that nothing listens on.
uint16_t closed_port();
