#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;

    // "#rrggbb", "#rrggbbaa", "rrggbbaa" or a colour name of the mark-up ("white", "red", ...).
    static std::optional<Color> parse(std::string_view text);
    static std::optional<Color> named(std::string_view name);
    std::string to_hex() const;  // "#rrggbbaa"
};

}  // namespace engine
