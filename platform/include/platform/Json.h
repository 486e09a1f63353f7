#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;

// Never throws: the web build runs without exceptions, so bad text is an empty result, not a throw.
std::optional<Json> parse_json(std::string_view text);

}  // namespace platform
