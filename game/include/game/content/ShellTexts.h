#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace game {

class JsonReader;

// Captions of the shell and account screens, from data/shell.json.
struct ShellTexts {
    std::map<std::string, std::string, std::less<>> captions;  // "screen.control" → caption

    // Every key the screens use is checked when the file loads.
    const std::string& operator()(std::string_view key) const;
};

bool load_shell_texts(const platform::Json& root, JsonReader& reader, ShellTexts& out);

}  // namespace game
