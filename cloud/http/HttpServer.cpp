#include "cloud/http/HttpServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/read_size.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <list>
#include <vector>
#include <stdexcept>

#include "cloud/http/GoogleErrors.h"
#include "cloud/http/PhaseTimes.h"
#include "cloud/http/StaticFiles.h"

namespace velquor::cloud {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using reuse_port = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

namespace {
constexpr size_t HEADER_LIMIT = 16 * 1024;
constexpr size_t MAX_DRAIN = 16 << 20;

class Session;
}  // namespace

struct HttpServer::Worker {
    Worker(const HttpServerOptions& o, RequestHandler& h, AccessLog& l, std::atomic<bool>& s, std::atomic<size_t>& n)
        : options(o), handler(h), log(l), stopping(s), open(n) {}
    asio::io_context io{1};
    std::unique_ptr<tcp::acceptor> acceptor;
    asio::steady_timer pause{io};
    // One coarse sweep closes this thread's connections past their deadline, instead of a timer per
    // read and write (each of which cost a timerfd_settime per request).
    asio::steady_timer sweep{io};
    // Sessions of this thread, touched only on it; weak so that a closed connection frees itself.
    std::list<std::weak_ptr<Session>> sessions;
    const HttpServerOptions& options;
    RequestHandler& handler;
    AccessLog& log;
    std::atomic<bool>& stopping;
    std::atomic<size_t>& open;  // of all threads
    // This thread's connections, counted from the moment one is handed to it, so that new ones go where
    // there are fewest: the threads share a listening socket, and whichever wakes first would take a
    // whole burst of connections, leaving the other cores idle for as long as those connections last.
    std::atomic<size_t> live{0};
    const std::vector<Worker*>* all = nullptr;

    // Closes the connection of this thread that has waited longest for a request; false when none waits.
    bool close_longest_idle();
    void sweep_later();
    // A stopping thread ends once its last connection has gone: nothing is left to sweep then.
    void left() {
        if (stopping && live == 0) sweep.cancel();
    }
};

namespace {

// What every copy of a request's Reply shares. Copies end on whichever thread drops them last (a hashing
// thread, the writer); the session is always let go on its own thread, and the thread is kept running
// until it has been, so that no session outlives its io_context.
struct ReplyState {
    ReplyState(std::shared_ptr<Session> s, asio::executor_work_guard<asio::io_context::executor_type> g)
        : session(std::move(s)), guard(std::move(g)) {}
    ~ReplyState() {
        auto executor = guard.get_executor();
        asio::post(executor, [session = std::move(session), guard = std::move(guard)]() mutable {
            session.reset();
            guard.reset();
        });
    }
    std::shared_ptr<Session> session;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::atomic<bool> replied{false};
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Worker& worker)
        : _socket(std::move(socket)),
          _worker(worker),
          _handler(worker.handler),
          _log(worker.log),
          _stopping(worker.stopping),
          _max_body(worker.options.max_body_bytes) {
        // `open` and `live` were counted when the connection was accepted (see accept_next).
        beast::error_code ec;
        auto ep = _socket.remote_endpoint(ec);
        if (!ec) {
            _remote = ep.address();
            _remote_text = _remote.to_string();
        }
    }

    ~Session() {
        --_worker.open;
        --_worker.live;
        _worker.left();
    }

    void start() { read_next(); }

    // Waiting for a request since this time; nothing while one is being read or answered.
    std::optional<std::chrono::steady_clock::time_point> idle_since() const { return _waiting ? std::optional(_idle_since) : std::nullopt; }
    void close_now() {
        beast::error_code ec;
        _socket.shutdown(tcp::socket::shutdown_both, ec);
        _socket.close(ec);
    }
    // From the sweep: a connection past its deadline is closed, which ends the read or write it waits on.
    void close_if_late(std::chrono::steady_clock::time_point now) {
        if (now < _deadline) return;
        _deadline = NEVER;
        beast::error_code ec;
        _socket.close(ec);
    }

    // Called on shutdown from the session's own thread: a connection that waits for its next request is
    // closed; one whose request is being handled closes after the answer is written.
    void close_if_idle() {
        if (!_busy) close_now();
    }

private:
    // Three deadlines: for the first byte of the next request (idle), for the rest of its header once it
    // has begun, and for its body; a client that trickles its header is cut off.
    void read_next() {
        if (_stopping.load()) return close();
        _busy = false;
        _parser.emplace();
        _parser->body_limit(_max_body);
        _parser->header_limit(HEADER_LIMIT);
        // Pipelined: the next request has already begun. Posted, so that a long run of them answered at
        // once does not nest a call per request on the stack.
        if (_buffer.size() > 0) return asio::post(_socket.get_executor(), [self = shared_from_this()] { self->read_header(); });
        _waiting = true;
        _idle_since = std::chrono::steady_clock::now();
        _deadline = _idle_since + _worker.options.idle_timeout;
        if (_phases) return wait_stamped();
        _socket.async_read_some(_buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->_waiting = false;
            if (ec) return self->close();
            self->_buffer.commit(n);
            self->read_header();
        });
    }

    // Timing phases: the first read of a request takes the kernel's arrival time of its bytes with them.
    void wait_stamped() {
        _socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                self->_waiting = false;
                return self->close();
            }
            self->read_stamped();
        });
    }

    void read_stamped() {
        auto space = _buffer.prepare(4096);
        iovec iov{space.data(), space.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) * 2];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(_socket.native_handle(), &msg, MSG_DONTWAIT);
        int64_t read_at = phases::now_ns();
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return wait_stamped();
        _waiting = false;
        if (n <= 0) return close();
        _buffer.commit(size_t(n));
        _t_first = read_at;
        _t_arrival = 0;
        for (auto* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec stamp, real;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            clock_gettime(CLOCK_REALTIME, &real);
            int64_t ago = (int64_t(real.tv_sec) - stamp.tv_sec) * 1000000000 + (real.tv_nsec - stamp.tv_nsec);
            _t_arrival = phases::now_ns() - ago;
            phases::add(phases::Queued, read_at - _t_arrival);
            if (_t_written) phases::add(phases::Client, _t_arrival - _t_written);
        }
        read_header();
    }

    // The request is parsed where its bytes arrived, on this thread, and handled at once: Beast's composed
    // reads would post each completion behind every other connection's work on the thread.
    void read_header() {
        if (_phases && _t_first == 0) _t_first = phases::now_ns();
        expires_after(_worker.options.header_timeout);
        _body_deadline = false;
        parse();
    }

    void parse() {
        beast::error_code ec;
        while (_buffer.size() > 0 && !_parser->is_done()) {
            size_t used = _parser->put(_buffer.data(), ec);
            _buffer.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                break;
            }
            if (ec) return on_read(ec);
        }
        if (_parser->is_done()) return on_read({});
        if (_parser->is_header_done() && !_body_deadline) {
            _body_deadline = true;
            expires_after(_worker.options.body_timeout);
        }
        size_t size = beast::read_size(_buffer, 65536);
        if (size == 0) return on_read(http::error::buffer_overflow);
        _socket.async_read_some(_buffer.prepare(size), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->_buffer.commit(n);
            if (ec == asio::error::eof) {
                if (!self->_parser->got_some()) return self->on_read(http::error::end_of_stream);
                ec = {};
                self->_parser->put_eof(ec);  // a request cut short is an error here
                return self->on_read(ec ? ec : beast::error_code(http::error::partial_message));
            }
            if (ec) return self->on_read(ec);
            self->parse();
        });
    }

    static constexpr auto NEVER = std::chrono::steady_clock::time_point::max();
    void expires_after(std::chrono::steady_clock::duration d) { _deadline = std::chrono::steady_clock::now() + d; }

    void on_read(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted || ec == beast::error::timeout) return close();
        _busy = true;
        _deadline = NEVER;  // the handler takes what time it needs; the answer's write has a deadline again
        _started = std::chrono::steady_clock::now();
        if (ec == http::error::body_limit) {
            _request = {};
            _request.method(http::verb::post);
            _linger = true;
            return send(body_too_large(), true);
        }
        if (ec) {
            if (ec == asio::error::eof || ec == asio::error::connection_reset) return close();
            _request = {};
            return send(plain_error(http::status::bad_request, "Bad request"), true);
        }
        _request = _parser->release();
        if (_phases) {
            _t_parsed = phases::now_ns();
            phases::add(phases::Read, _t_parsed - _t_first);
            _t_first = 0;
        }
        auto target = std::string_view(_request.target().data(), _request.target().size());
        auto q = target.find('?');
        RequestContext ctx{
            _request, _remote, target.substr(0, q), q == std::string_view::npos ? std::string_view{} : target.substr(q + 1), {}};
        resolve_client(ctx, _worker.options.trusted_proxy);
        auto state = std::make_shared<ReplyState>(shared_from_this(), asio::make_work_guard(_worker.io));
        Reply reply = [state](Response res) {
            if (state->replied.exchange(true)) return;
            // Handlers may answer from a hashing or database thread: the write happens on the session's thread.
            auto self = state->session;
            int64_t replied = self->_phases ? phases::now_ns() : 0;
            // A write group's answers come from the thread that finished it; written from there, they do not
            // wait in line behind each other and every other connection's reads on the request threads.
            if (!self->_worker.io.get_executor().running_in_this_thread() && self->send_from_here(res, replied)) return;
            asio::dispatch(self->_socket.get_executor(), [self, replied, res = std::move(res)]() mutable {
                self->_t_replied = replied;
                self->send(std::move(res), false);
            });
        };
        try {
            _handler.handle(ctx, reply);
            if (_phases) phases::add(phases::Handler, phases::now_ns() - _t_parsed);
        } catch (const std::exception&) {
            // A fault in a handler answers this request and leaves the server running. The message is not
            // logged: it may quote the request.
            reply(google_error(500, "INTERNAL", "Internal error.", "backendError"));
        }
    }

    void send(Response res, bool force_close) {
        bool keep = !force_close && _request.keep_alive() && !_stopping.load();
        res.version(_request.version() ? _request.version() : 11);
        res.keep_alive(keep);
        std::string stream_file;
        if (auto it = res.find(StaticFiles::STREAM_HEADER); it != res.end()) {
            stream_file = std::string(it->value());
            res.erase(it);
        }
        if (res.find(http::field::content_length) == res.end()) res.prepare_payload();
        // HEAD: the headers of the GET answer, its Content-Length included, and no body.
        if (_request.method() == http::verb::head) {
            stream_file.clear();
            res.body().clear();
        }
        log_answer(res);
        expires_after(_worker.options.body_timeout);
        if (_phases && _t_replied) {
            _t_sent = phases::now_ns();
            phases::add(phases::Answer, _t_replied - _t_parsed);
            phases::add(phases::ToThread, _t_sent - _t_replied);
        }
        if (!stream_file.empty()) return send_file(std::move(res), stream_file, keep);
        // Written at once as far as the socket takes it (a small answer entirely); only the rest waits for
        // the socket, so a written answer is not posted behind other connections' work before it is done.
        _response = std::make_shared<Response>(std::move(res));
        if (_response->chunked()) {
            _serializer.emplace(*_response);
            return http::async_write(_socket, *_serializer,
                                     [self = shared_from_this(), keep](beast::error_code ec, size_t) { self->written(ec, keep); });
        }
        write_answer_head(*_response, _head);
        finish_write(write_at_once(), keep);
    }

    // One sendmsg of the head and body that never blocks: the bytes the socket took, or -errno.
    ssize_t write_at_once() {
        auto body = _response->body().view();
        iovec parts[2] = {{_head.data(), _head.size()}, {const_cast<char*>(body.data()), body.size()}};
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = body.empty() ? 1 : 2;
        ssize_t n;
        do n = ::sendmsg(_socket.native_handle(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        return n < 0 ? -errno : n;
    }

    void finish_write(ssize_t n, bool keep) {
        if (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK) return written(beast::error_code(int(-n), boost::system::system_category()), keep);
        size_t sent = n < 0 ? 0 : size_t(n);
        auto body = _response->body().view();
        if (sent == _head.size() + body.size()) return written({}, keep);
        // The rest when the socket takes it.
        size_t in_head = std::min(sent, _head.size());
        std::array<asio::const_buffer, 2> rest{asio::buffer(_head.data() + in_head, _head.size() - in_head),
                                               asio::buffer(body.data() + (sent - in_head), body.size() - (sent - in_head))};
        asio::async_write(_socket, rest, [self = shared_from_this(), keep](beast::error_code ec, size_t) { self->written(ec, keep); });
    }

    // An answer from another thread, written there as far as the socket takes it; the rest (the log, the
    // deadline, what remains, the next read) on the connection's own thread. While a request is handled
    // nothing else touches the connection: it reads nothing, and neither the sweep (no deadline runs) nor
    // shutdown (it is busy) closes it. Answers that are files, chunked or to HEAD take the usual way.
    bool send_from_here(Response& res, int64_t replied) {
        if (res.chunked() || _request.method() == http::verb::head || res.find(StaticFiles::STREAM_HEADER) != res.end()) return false;
        bool keep = _request.keep_alive() && !_stopping.load();
        res.version(_request.version() ? _request.version() : 11);
        res.keep_alive(keep);
        if (res.find(http::field::content_length) == res.end()) res.prepare_payload();
        _response = std::make_shared<Response>(std::move(res));
        write_answer_head(*_response, _head);
        _t_replied = replied;
        if (_phases) _t_sent = phases::now_ns();
        ssize_t n = write_at_once();
        if (_phases && n == ssize_t(_head.size() + _response->body().size())) _t_out = phases::now_ns();
        asio::post(_socket.get_executor(), [self = shared_from_this(), n, keep] {
            self->log_answer(*self->_response);
            if (self->_phases && self->_t_replied) {
                phases::add(phases::Answer, self->_t_replied - self->_t_parsed);
                phases::add(phases::ToThread, self->_t_sent - self->_t_replied);
            }
            self->expires_after(self->_worker.options.body_timeout);
            self->finish_write(n, keep);
        });
        return true;
    }

    void log_answer(const Response& res) {
        if (!_log.enabled()) return;
        auto path = std::string_view(_request.target().data(), _request.target().size());
        path = path.substr(0, path.find('?'));
        auto method = std::string_view(_request.method_string().data(), _request.method_string().size());
        auto length = res.find(http::field::content_length);
        size_t size = length == res.end() ? res.body().size() : size_t(std::strtoull(std::string(length->value()).c_str(), nullptr, 10));
        _log.write({_remote_text, method, path, res.result_int(), size,
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - _started).count()});
    }

    void written(beast::error_code ec, bool keep) {
        _serializer.reset();
        _response.reset();
        after_write(ec, keep);
    }

    void after_write(beast::error_code ec, bool keep) {
        if (_phases) {
            _t_written = 0;
            if (_t_replied && !ec) {
                // Written whole from another thread: the client had it then, not when this thread got to it.
                _t_written = _t_out ? _t_out : phases::now_ns();
                phases::add(phases::Write, _t_written - _t_sent);
                if (_t_arrival) phases::add(phases::Total, _t_written - _t_arrival);
            }
            _t_replied = _t_arrival = _t_out = 0;
        }
        if (!ec && _linger) return linger_close();
        if (ec || !keep) return close();
        read_next();
    }

    // A large static file, read from disk as it is written out.
    void send_file(Response head, const std::string& file, bool keep) {
        auto res = std::make_shared<http::response<http::file_body>>(std::move(head.base()));
        beast::error_code ec;
        res->body().open(file.c_str(), beast::file_mode::scan, ec);
        if (ec) return send(plain_error(http::status::not_found, "Not found"), false);
        res->prepare_payload();
        http::async_write(_socket, *res,
                          [self = shared_from_this(), res, keep](beast::error_code ec, size_t) { self->after_write(ec, keep); });
    }

    // After refusing a body that is still arriving: stop sending, then read and drop what the client is
    // still writing for a moment, so that its kernel does not get a reset that destroys our answer
    // before it was read (as nginx's lingering close does).
    void linger_close() {
        beast::error_code ec;
        _socket.shutdown(tcp::socket::shutdown_send, ec);
        expires_after(std::chrono::seconds(2));
        _drain.resize(64 * 1024);
        drain_more(MAX_DRAIN);
    }

    void drain_more(size_t budget) {
        _socket.async_read_some(asio::buffer(_drain), [self = shared_from_this(), budget](beast::error_code ec, size_t n) {
            if (ec || n >= budget) return self->close();
            self->drain_more(budget - n);
        });
    }

    void close() {
        _busy = false;
        _deadline = NEVER;
        beast::error_code ec;
        _socket.shutdown(tcp::socket::shutdown_send, ec);
        _socket.close(ec);
    }

    tcp::socket _socket;
    std::chrono::steady_clock::time_point _deadline = NEVER;
    HttpServer::Worker& _worker;
    RequestHandler& _handler;
    AccessLog& _log;
    std::atomic<bool>& _stopping;
    size_t _max_body;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    Request _request;
    std::shared_ptr<Response> _response;
    std::optional<http::serializer<false, AnswerBody>> _serializer;  // chunked answers only
    std::string _head;  // the answer's status line and fields, kept with the connection
    bool _body_deadline = false;
    boost::asio::ip::address _remote;
    std::string _remote_text;
    bool _busy = false;
    bool _waiting = false;
    std::chrono::steady_clock::time_point _idle_since;
    bool _linger = false;
    std::vector<char> _drain;
    std::chrono::steady_clock::time_point _started;
    // Timing phases (see PhaseTimes.h), in the steady clock's nanoseconds; 0 where not known.
    const bool _phases = phases::enabled();
    int64_t _t_arrival = 0, _t_first = 0, _t_parsed = 0, _t_replied = 0, _t_sent = 0, _t_written = 0, _t_out = 0;
};

bool is_out_of_descriptors(const beast::error_code& ec) {
    return ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

void start_session(HttpServer::Worker& w, tcp::socket s) {
    beast::error_code ignored;
    s.set_option(tcp::no_delay(true), ignored);
    if (phases::enabled()) {
        int on = 1;
        ::setsockopt(s.native_handle(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    auto session = std::make_shared<Session>(std::move(s), w);
    // Forget closed sessions now and then so the list stays the size of the open connections.
    if (w.sessions.size() > 64 && w.sessions.size() % 64 == 0) w.sessions.remove_if([](auto& p) { return p.expired(); });
    w.sessions.push_back(session);
    session->start();
}

void accept_next(HttpServer::Worker& w) {
    w.acceptor->async_accept(w.io, [&w](beast::error_code ec, tcp::socket s) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !w.acceptor->is_open()) return;
            // Out of descriptors (or any other accept error): free one if a connection idles, and pause
            // instead of retrying at once, which would spin on the connection still waiting.
            if (is_out_of_descriptors(ec)) w.close_longest_idle();
            w.pause.expires_after(std::chrono::milliseconds(is_out_of_descriptors(ec) ? 50 : 10));
            w.pause.async_wait([&w](beast::error_code e) {
                if (!e && w.acceptor->is_open()) accept_next(w);
            });
            return;
        }
        // At the cap: the longest idle connection makes room, here or on another thread; when every
        // connection is busy, the new one is turned away.
        size_t open = w.open.load();
        if (open >= w.options.max_connections && !w.close_longest_idle()) {
            for (auto* other : *w.all)
                if (other != &w) asio::post(other->io, [other] { other->close_longest_idle(); });
            if (open >= w.options.max_connections + w.options.max_connections / 8 + w.all->size()) {
                beast::error_code ignored;
                s.close(ignored);
                return accept_next(w);
            }
        }
        // Counted at once, not when its session is made on the thread it goes to, so that the cap sees it.
        ++w.open;
        HttpServer::Worker* target = &w;
        for (auto* other : *w.all)
            if (other->live.load() < target->live.load()) target = other;
        ++target->live;
        if (target != &w) {
            beast::error_code ec2;
            auto protocol = s.local_endpoint(ec2).protocol();
            int fd = ec2 ? -1 : s.release(ec2);
            if (!ec2 && fd >= 0) {
                asio::post(target->io, [target, protocol, fd] {
                    tcp::socket socket(target->io);
                    beast::error_code e;
                    socket.assign(protocol, fd, e);
                    if (e || target->stopping) {
                        if (e) ::close(fd);
                        --target->live;
                        --target->open;
                        target->left();
                        return;  // a stopping thread takes no new connection (the socket closes here)
                    }
                    start_session(*target, std::move(socket));
                });
                return accept_next(w);
            }
            --target->live;
            ++w.live;
        }
        start_session(w, std::move(s));
        accept_next(w);
    });
}

}  // namespace

void HttpServer::Worker::sweep_later() {
    // A quarter of the shortest deadline, between 10 ms and a second: a connection is closed at most
    // that much later than its deadline.
    auto shortest = std::min({options.idle_timeout, options.header_timeout, options.body_timeout});
    auto period = std::clamp<std::chrono::milliseconds>(shortest / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
    sweep.expires_after(period);
    sweep.async_wait([this](beast::error_code ec) {
        if (ec) return;
        auto now = std::chrono::steady_clock::now();
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (auto s = it->lock()) {
                s->close_if_late(now);
                ++it;
            } else {
                it = sessions.erase(it);
            }
        }
        if (!(stopping && live == 0)) sweep_later();
    });
}

bool HttpServer::Worker::close_longest_idle() {
    std::shared_ptr<Session> oldest;
    std::chrono::steady_clock::time_point since;
    for (auto it = sessions.begin(); it != sessions.end();) {
        auto s = it->lock();
        if (!s) {
            it = sessions.erase(it);
            continue;
        }
        if (auto idle = s->idle_since(); idle && (!oldest || *idle < since)) {
            oldest = s;
            since = *idle;
        }
        ++it;
    }
    if (!oldest) return false;
    oldest->close_now();
    return true;
}

HttpServer::HttpServer(HttpServerOptions options, RequestHandler& handler, AccessLog& log)
    : _options(std::move(options)), _handler(handler), _log(log) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
    unsigned n = std::max(1u, _options.threads);
    boost::system::error_code ec;
    auto address = asio::ip::make_address(_options.bind, ec);
    if (ec) throw std::runtime_error("not an address: " + _options.bind);
    uint16_t port = _options.port;
    for (unsigned i = 0; i < n; ++i) {
        auto w = std::make_unique<Worker>(_options, _handler, _log, _stopping, _open);
        w->acceptor = std::make_unique<tcp::acceptor>(w->io);
        tcp::endpoint ep(address, port);
        if (i > 0 && !_options.reuse_port) {
            // The threads share the first thread's socket: without SO_REUSEPORT, so that another process
            // cannot bind the port beside this one.
            int fd = ::dup(_workers[0]->acceptor->native_handle());
            if (fd < 0) throw std::runtime_error("cannot listen on " + _options.bind + ": out of file descriptors");
            w->acceptor->assign(ep.protocol(), fd, ec);
            if (ec) throw std::runtime_error("cannot listen on " + _options.bind + ": " + ec.message());
            _workers.push_back(std::move(w));
            continue;
        }
        w->acceptor->open(ep.protocol());
        w->acceptor->set_option(tcp::acceptor::reuse_address(true));
        if (_options.reuse_port) w->acceptor->set_option(reuse_port(true));
        w->acceptor->bind(ep, ec);
        if (ec == asio::error::address_in_use)
            throw std::runtime_error("cannot listen on " + _options.bind + ":" + std::to_string(port) +
                                     ": the port is in use (is another velquor-cloud running?)");
        if (ec) throw std::runtime_error("cannot listen on " + _options.bind + ":" + std::to_string(port) + ": " + ec.message());
        w->acceptor->listen(asio::socket_base::max_listen_connections);
        // With port 0 the first acceptor picks the port and the others join it.
        port = w->acceptor->local_endpoint().port();
        _workers.push_back(std::move(w));
    }
    _port = port;
    for (auto& w : _workers) _all.push_back(w.get());
    for (auto& w : _workers) {
        w->all = &_all;
        accept_next(*w);
        w->sweep_later();
        _threads.emplace_back([&io = w->io] { io.run(); });
    }
}

void HttpServer::stop_accepting() {
    if (_threads.empty() || _stopping.exchange(true)) return;
    for (auto& w : _workers) {
        asio::post(w->io, [&w = *w] {
            beast::error_code ec;
            w.acceptor->close(ec);
            w.pause.cancel();
            for (auto& weak : w.sessions)
                if (auto s = weak.lock()) s->close_if_idle();
            w.left();
        });
    }
}

void HttpServer::join() {
    // Each thread ends once its last connection is closed and the last reply it waits for has been written.
    for (auto& t : _threads) t.join();
    if (!_threads.empty() && phases::enabled()) phases::print(std::cerr);
    _threads.clear();
    _workers.clear();
    _all.clear();
}

void HttpServer::stop() {
    stop_accepting();
    join();
}

}  // namespace velquor::cloud
