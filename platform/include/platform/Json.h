#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;

// Never throws: the web build runs without exceptions, so bad text is an empty result, not a throw.
std::optional<Json> parse_json(std::string_view text);

// Appends value as value.dump(-1, ' ', false, Json::error_handler_t::replace) writes it (compact, UTF-8
// kept, invalid UTF-8 replaced), without the library's character-by-character decoding: the driver
// answers every command with one.
void append_json(std::string& out, const Json& value);
void append_json_string(std::string& out, std::string_view text);

}  // namespace platform
