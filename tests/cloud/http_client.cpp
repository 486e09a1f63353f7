#include "http_client.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace velquor::cloud::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string HttpAnswer::error_code() const {
    auto j = json();
    if (!j.is_object() || !j.contains("error")) return "";
    std::string m = j["error"].value("message", "");
    // Without " : " find gives npos and substr keeps the whole message: "CODE : text" becomes
    // "CODE", while "CODE" stays as it is.
    return m.substr(0, m.find(" : "));
}

std::string HttpAnswer::error_status() const {
    auto j = json();
    if (!j.is_object() || !j.contains("error")) return "";
    return j["error"].value("status", "");
}

HttpAnswer http_request(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                        const std::map<std::string, std::string>& headers) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    bool has_type = false;
    for (const auto& [k, v] : headers) {
        req.set(k, v);
        has_type |= beast::iequals(k, "content-type");
    }
    if (!body.empty() && !has_type) req.set(http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    req.keep_alive(false);
    boost::system::error_code write_error;
    // A server may answer (413) and stop reading before the body is all sent: read its answer anyway.
    http::write(socket, req, write_error);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    // An answer to HEAD may carry a Content-Length but has no body; without the skip the read
    // would wait for bytes that never come.
    if (method == "HEAD") parser.skip(true);
    http::read(socket, buffer, parser);
    auto res = parser.release();
    HttpAnswer out;
    out.status = res.result_int();
    for (const auto& f : res) {
        std::string name(f.name_string());
        // HttpAnswer::header looks names up exactly, so they are stored in lower case; of a
        // repeated header the last value stays.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.headers[name] = std::string(f.value());
    }
    out.body = res.body();
    return out;
}

std::string raw_exchange(uint16_t port, const std::string& bytes) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    asio::write(socket, asio::buffer(bytes));
    // Closes the sending side only: the server sees the end of the input, and its answer can still
    // be read.
    socket.shutdown(tcp::socket::shutdown_send);
    std::string out;
    boost::system::error_code ec;
    char buf[4096];
    for (;;) {
        size_t n = socket.read_some(asio::buffer(buf), ec);
        out.append(buf, n);
        if (ec) break;
    }
    return out;
}

}  // namespace velquor::cloud::test
