#pragma once

#include <string>
#include <string_view>

namespace platform {

// Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX: safe in a path segment, a query
// value and a form body alike.
std::string percent_encode(std::string_view text);

}  // namespace platform
