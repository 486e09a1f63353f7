#include <platform/Json.h>

namespace platform {

std::optional<Json> parse_json(std::string_view text) {
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace platform
