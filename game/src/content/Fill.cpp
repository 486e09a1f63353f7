/*
 * Replaces {name} slots in a text with the values given for them, in a single pass: inserted
 * values are not scanned again, so braces inside them stay as they are.
 */
#include "game/content/Fill.h"

namespace game {

std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(text.size() + 32);
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        bool filled = false;
        for (const auto& [slot, value] : values)
            if (slot == name) {
                out.append(value);
                filled = true;
                break;
            }
        // A name without a value keeps its braces, so a misspelled slot shows up in the result as
        // written.
        if (!filled) out.append(text.substr(open, close - open + 1));
        i = close + 1;
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace game
