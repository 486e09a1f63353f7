#pragma once
// Request bodies as the Google front ends read them: JSON objects (nesting bounded, so that a hostile
// body cannot exhaust the stack), or form bodies for the Secure Token API.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/http_message.h"

namespace velquor::cloud {

constexpr int MAX_JSON_DEPTH = 64;

struct JsonBody {
  std::optional<nlohmann::json> value;
  std::string error;  // why it did not parse, in the words of the front end
};

JsonBody parse_json_body(std::string_view text);

// The media type of the request, lower case and without parameters ("" when missing).
std::string media_type(const Request& request);

}  // namespace velquor::cloud
