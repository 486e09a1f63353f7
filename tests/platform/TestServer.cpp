/*
 * Runs a scripted HTTP peer on real loopback sockets. The constructor listens and then starts an
 * acceptor thread, which gives each connection its own worker; the worker reads and records the
 * request, asks the handler for a reply and carries it out. Handlers can therefore run at the same
 * time on several threads. Waits for input poll the stop flag, which lets the destructor join
 * every thread.
 */
#include "TestServer.h"

#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the kernel pick a free port, which getsockname() reads back. The caller
// owns the descriptor.
int bound_socket(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

void send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, and MSG_NOSIGNAL turns a vanished peer into an
        // error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// Enough of a request to answer it: the head and, when a length is given, the body.
bool request_complete(const std::string& data) {
    const size_t head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    size_t length = 0;
    std::string lower = data.substr(0, head_end);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break makes the name match only at the start of a header line; the 17
    // skipped characters are that break and the name with its colon.
    if (size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        length = std::stoul(lower.substr(at + 17));
    }
    return data.size() >= head_end + 4 + length;
}

}  // namespace

TestServer::TestServer(Handler handler, bool speak_first) : _handler(std::move(handler)), _speak_first(speak_first) {
    _listen_fd = bound_socket(_port);
    if (::listen(_listen_fd, 16) != 0) throw std::runtime_error("listen");
    _acceptor = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
    _stop = true;
    // The acceptor goes first because it alone adds to _workers; the listening socket stays open
    // until nothing polls it.
    _acceptor.join();
    for (auto& w : _workers) w.join();
    ::close(_listen_fd);
}

std::string TestServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

std::vector<std::string> TestServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

// Each extra header must bring its own line break, as the blank line follows directly.
TestServer::Reply TestServer::answer(int status, const std::string& body, const std::string& extra_headers) {
    Reply r;
    r.bytes = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
    return r;
}

bool TestServer::wait_readable(int fd) const {
    while (!_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
}

void TestServer::accept_loop() {
    while (wait_readable(_listen_fd)) {
        int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) _workers.emplace_back([this, fd] { serve(fd); });
    }
}

void TestServer::serve(int fd) {
    std::string request;
    if (!_speak_first) {
        char buf[4096];
        while (!request_complete(request) && wait_readable(fd)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // The lock ends with this block, so a handler may call requests() without deadlock.
        std::lock_guard lock(_mutex);
        _requests.push_back(request);
    }
    Reply reply = _handler(request);
    if (reply.kind == Reply::Kind::Send) send_all(fd, reply.bytes);
    if (reply.kind == Reply::Kind::Hang) {
        while (!_stop) ::usleep(20000);
    }
    ::close(fd);
}

uint16_t closed_port() {
    uint16_t port = 0;
    int fd = bound_socket(port);
    ::close(fd);  // bound but never listening: connections are refused
    return port;
}
