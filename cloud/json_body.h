#pragma once
// Request bodies as the Google front ends read them: JSON objects with their nesting bounded, so that a
// hostile body cannot exhaust the stack.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/http_message.h"

namespace velquor::cloud {

constexpr int MAX_JSON_DEPTH = 64;

template <typename Json>
struct JsonBody {
    std::optional<Json> value;
    std::string error;  // why it did not parse, in the words of the front end
};

// Json is nlohmann::json, or nlohmann::ordered_json where the order of members is kept (documents).
template <typename Json = nlohmann::json>
JsonBody<Json> parse_json_body(std::string_view text) {
    struct TooDeep {};
    JsonBody<Json> out;
    try {
        typename Json::parser_callback_t limit = [](int depth, typename Json::parse_event_t, Json&) {
            if (depth > MAX_JSON_DEPTH) throw TooDeep{};
            return true;
        };
        out.value = Json::parse(text.begin(), text.end(), limit, true, false);
    } catch (const TooDeep&) {
        out.value.reset();
        out.error = "Invalid JSON payload received. Nesting too deep.";
    } catch (const nlohmann::json::parse_error& e) {
        out.value.reset();
        out.error = "Invalid JSON payload received. Unexpected token at position " + std::to_string(e.byte) + ".";
    } catch (const nlohmann::json::exception&) {
        out.value.reset();
        out.error = "Invalid JSON payload received.";
    }
    return out;
}

// The media type of the request, lower case and without parameters ("" when missing).
std::string media_type(const Request& request);

}  // namespace velquor::cloud
