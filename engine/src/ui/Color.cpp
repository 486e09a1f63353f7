/*
 * Turns colour text into a Color and back. Color::parse takes a hex form or a name from a fixed
 * table, and gives no value for text that is neither. to_hex writes all four channels, so parsing
 * its result gives the same colour again.
 */
#include "engine/ui/Color.h"

#include <array>
#include <cctype>
#include <utility>

#include <base/HexDigit.h>

namespace engine {

namespace {
using base::hex_digit;

std::optional<Color> parse_hex(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour: ff8000 becomes 255, 128, 0, 255.
    std::array<uint8_t, 4> parts{255, 255, 255, 255};
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        parts[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

// Names match exactly, in lower case. Some values differ from CSS: green here is 0, 255, 0, which
// CSS calls lime, and lime is 50, 205, 50.
constexpr std::pair<std::string_view, Color> NAMED[] = {
    {"white", {255, 255, 255, 255}},  {"black", {0, 0, 0, 255}},        {"red", {255, 0, 0, 255}},
    {"green", {0, 255, 0, 255}},      {"blue", {0, 0, 255, 255}},       {"yellow", {255, 255, 0, 255}},
    {"cyan", {0, 255, 255, 255}},     {"aqua", {0, 255, 255, 255}},     {"magenta", {255, 0, 255, 255}},
    {"fuchsia", {255, 0, 255, 255}},  {"gray", {128, 128, 128, 255}},   {"grey", {128, 128, 128, 255}},
    {"orange", {255, 165, 0, 255}},   {"purple", {160, 32, 240, 255}},  {"pink", {255, 192, 203, 255}},
    {"lime", {50, 205, 50, 255}},     {"teal", {0, 128, 128, 255}},     {"navy", {0, 0, 128, 255}},
    {"maroon", {176, 48, 96, 255}},   {"silver", {192, 192, 192, 255}}, {"gold", {255, 215, 0, 255}},
    {"brown", {165, 42, 42, 255}},    {"violet", {238, 130, 238, 255}}, {"turquoise", {64, 224, 208, 255}},
    {"coral", {255, 127, 80, 255}},   {"salmon", {250, 128, 114, 255}}, {"khaki", {240, 230, 140, 255}},
    {"orchid", {218, 112, 214, 255}}, {"crimson", {220, 20, 60, 255}},  {"skyblue", {135, 206, 235, 255}},
};
}  // namespace

std::optional<Color> Color::named(std::string_view name) {
    for (const auto& [n, c] : NAMED)
        if (n == name) return c;
    return std::nullopt;
}

std::optional<Color> Color::parse(std::string_view text) {
    // After a # only hex is tried, so #red gives no value: three digits are not an accepted
    // length.
    if (!text.empty() && text.front() == '#') return parse_hex(text.substr(1));
    if (auto c = named(text)) return c;
    return parse_hex(text);
}

std::string Color::to_hex() const {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "#";
    for (uint8_t c : {r, g, b, a}) {
        // High digit first: 160 is 10 * 16 + 0 and is written a0.
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
    }
    return out;
}

}  // namespace engine
