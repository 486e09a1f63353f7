#pragma once

#include <optional>
#include <string_view>

namespace data {

// The text of one data file ("items.json") as built into the binary.
std::optional<std::string_view> embedded_file(std::string_view name);

}  // namespace data
