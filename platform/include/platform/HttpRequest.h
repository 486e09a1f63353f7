#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <platform/HttpResult.h>

namespace platform {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeout_seconds = 10;  // for the whole exchange; 0 means no limit
    size_t body_limit = 8 << 20;  // bytes of answer body accepted
    int max_redirects = 8;        // 0: redirects are not followed and the 3xx answer is returned
};

struct HttpResponse {
    HttpResult result = HttpResult::RequestFailed;
    long status = 0;                                           // the HTTP status when result is Success
    std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, names as sent
    std::string body;
};

}  // namespace platform
