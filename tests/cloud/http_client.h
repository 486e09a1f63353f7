#pragma once
// A small blocking HTTP/1.1 client for the tests: one request per connection, to 127.0.0.1.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace velquor::cloud::test {

struct HttpAnswer {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
    // The protocol's error code: error.message up to " : ".
    std::string error_code() const;
    std::string error_status() const;
};

HttpAnswer http_request(uint16_t port, const std::string& method, const std::string& target, const std::string& body = "",
                        const std::map<std::string, std::string>& headers = {});
// Bytes as they are, for malformed requests; the answer is read until the server closes.
std::string raw_exchange(uint16_t port, const std::string& bytes);

}  // namespace velquor::cloud::test
