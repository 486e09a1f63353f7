#pragma once
// The request and answer types every handler of the server works with.
#include <utility>  // before Asio: g++ 12 in C++20 needs it ahead of the awaitable header

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velquor::cloud {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;

// An answer's body: text of its own, or bytes shared by every answer that sends them (a static file
// from the cache), which are then never copied per answer.
struct AnswerBody {
    class value_type {
    public:
        value_type() = default;
        value_type& operator=(std::string text) {
            _own = std::move(text);
            _shared.reset();
            return *this;
        }
        value_type& operator=(const char* text) { return *this = std::string(text); }
        void share(std::shared_ptr<const std::string> bytes) {
            _shared = std::move(bytes);
            _own.clear();
        }
        std::string_view view() const { return _shared ? std::string_view(*_shared) : std::string_view(_own); }
        size_t size() const { return view().size(); }
        bool empty() const { return view().empty(); }
        void clear() {
            _own.clear();
            _shared.reset();
        }

    private:
        std::string _own;
        std::shared_ptr<const std::string> _shared;
    };

    static std::uint64_t size(const value_type& body) { return body.size(); }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;
        template <bool isRequest, class Fields>
        writer(const http::header<isRequest, Fields>&, const value_type& body) : _body(body) {}
        void init(boost::beast::error_code& ec) { ec = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            auto bytes = _body.view();
            return {{const_buffers_type(bytes.data(), bytes.size()), false}};
        }

    private:
        const value_type& _body;
    };
};
using Response = http::response<AnswerBody>;

// An answer's status line and fields as Beast's serializer writes them, into one string, so that they go out
// with the body in one system call. Not for chunked answers (the server writes none of its own).
inline void write_answer_head(const Response& res, std::string& out) {
    out.clear();
    unsigned version = res.version(), code = res.result_int();
    out += "HTTP/";
    out += char('0' + version / 10 % 10);
    out += '.';
    out += char('0' + version % 10);
    out += ' ';
    out += char('0' + code / 100 % 10);
    out += char('0' + code / 10 % 10);
    out += char('0' + code % 10);
    out += ' ';
    auto reason = res.reason();
    if (reason.empty()) reason = http::obsolete_reason(res.result());
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto& field : res) {
        auto name = field.name_string();
        auto value = field.value();
        out.append(name.data(), name.size());
        out += ": ";
        out.append(value.data(), value.size());
        out += "\r\n";
    }
    out += "\r\n";
}

inline bool is_loopback(const boost::asio::ip::address& a) {
    if (a.is_v4()) return a.to_v4().is_loopback();
    if (a.is_v6()) {
        auto v6 = a.to_v6();
        return v6.is_loopback() || (v6.is_v4_mapped() && boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback());
    }
    return false;
}

struct RequestContext {
    const Request& request;
    boost::asio::ip::address remote;  // the peer of the connection
    std::string_view path;            // the target before '?', not decoded: Google's front ends match it exactly
    std::string_view query;           // after '?', not decoded
    // The client: the peer, or, when the peer is the trusted proxy, the address it appended to
    // X-Forwarded-For. Rate limits count by it.
    boost::asio::ip::address client;
    bool forwarded = false;  // the request names an X-Forwarded-For or Forwarded client

    // The operator at this machine: a loopback client that no proxy forwarded.
    bool from_local_operator() const { return is_loopback(client) && (!forwarded || client != remote); }
};

// The client of a request as seen through `trusted_proxy` (unspecified: none is trusted).
inline void resolve_client(RequestContext& ctx, const boost::asio::ip::address& trusted_proxy) {
    ctx.client = ctx.remote;
    auto xff = ctx.request.find("X-Forwarded-For");
    ctx.forwarded = xff != ctx.request.end() || ctx.request.find(http::field::forwarded) != ctx.request.end();
    if (xff == ctx.request.end() || trusted_proxy.is_unspecified() || ctx.remote != trusted_proxy) return;
    // The right-most entry is the one the trusted proxy appended; the ones before it are the client's word.
    std::string_view list(xff->value().data(), xff->value().size());
    auto comma = list.rfind(',');
    auto last = list.substr(comma == std::string_view::npos ? 0 : comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    boost::system::error_code ec;
    auto a = boost::asio::ip::make_address(std::string(last), ec);
    if (!ec) ctx.client = a;
}

// Called exactly once with the answer, from any thread; the session that asked keeps itself alive until then.
using Reply = std::function<void(Response)>;

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    virtual void handle(const RequestContext& context, Reply reply) = 0;
};

}  // namespace velquor::cloud
