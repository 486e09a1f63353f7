#include "cloud/http/JsonBody.h"

#include <algorithm>

namespace velquor::cloud {

using nlohmann::json;

std::string media_type(const Request& request) {
    auto it = request.find(http::field::content_type);
    if (it == request.end()) return "";
    std::string v(it->value());
    v = v.substr(0, v.find(';'));
    v.erase(std::remove_if(v.begin(), v.end(), [](unsigned char c) { return std::isspace(c); }), v.end());
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return v;
}

}  // namespace velquor::cloud
