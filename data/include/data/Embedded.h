#pragma once

#include <optional>
#include <string_view>

namespace data {

// The text of one data file ("items.json") as built into the binary.
std::optional<std::string_view> embedded_file(std::string_view name);

// Clears every file's text for a program that has read what it needs: the web build reads its content
// ahead of time, and its memory image then need not carry the text beside what was read from it.
// embedded_file finds nothing afterwards.
void release_embedded_files();

}  // namespace data
