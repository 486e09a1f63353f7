#pragma once
// The request and answer types every handler of the server works with.
#include <utility>  // before Asio: g++ 12 in C++20 needs it ahead of the awaitable header

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <string>
#include <string_view>

namespace velquor::cloud {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

struct RequestContext {
    const Request& request;
    boost::asio::ip::address remote;
    std::string_view path;   // the target before '?', not decoded: Google's front ends match it exactly
    std::string_view query;  // after '?', not decoded

    bool from_loopback() const {
        if (remote.is_v4()) return remote.to_v4().is_loopback();
        if (remote.is_v6()) {
            auto v6 = remote.to_v6();
            return v6.is_loopback() ||
                   (v6.is_v4_mapped() && boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback());
        }
        return false;
    }
};

// Called exactly once with the answer, from any thread; the session that asked keeps itself alive until then.
using Reply = std::function<void(Response)>;

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    virtual void handle(const RequestContext& context, Reply reply) = 0;
};

}  // namespace velquor::cloud
