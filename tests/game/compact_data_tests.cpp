// The page carries the data files without the blanks between their tokens: each must still read as the
// same tree as the file, and the game must start on them.
#include <gtest/gtest.h>

#include "data/Embedded.h"
#include "game/content/Content.h"
#include "platform/Json.h"

namespace data_compact {
std::optional<std::string_view> embedded_file(std::string_view name);
}

namespace {

TEST(CompactData, EveryFileReadsAsTheSameTreeWithoutItsBlanks) {
    for (const char* name : {"items.json", "cities.json", "inbox.json", "shell.json", "pages.json"}) {
        auto readable = data::embedded_file(name);
        auto compact = data_compact::embedded_file(name);
        ASSERT_TRUE(readable && compact) << name;
        auto want = platform::parse_json(*readable);
        auto got = platform::parse_json(*compact);
        ASSERT_TRUE(want && got) << name;
        EXPECT_EQ(*got, *want) << name;
        bool quoted = false, escaped = false;
        for (char c : *compact) {
            if (quoted) {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else {
                ASSERT_TRUE(c != ' ' && c != '\n' && c != '\t' && c != '\r') << name << ": a blank between tokens";
            }
        }
    }
    auto loaded = game::load_content([](std::string_view name) -> std::optional<std::string> {
        auto text = data_compact::embedded_file(name);
        return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
    });
    EXPECT_TRUE(loaded.content) << loaded.error;
}

}  // namespace
