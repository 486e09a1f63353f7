#pragma once
#include <string>
#include <string_view>

namespace velquor::cloud {

// Whether `compressed` is a brotli stream (RFC 7932) of exactly `original`. The server serves a
// build's precompressed files only after this check: a stale or foreign .br beside a file is ignored.
bool brotli_decodes_to(std::string_view compressed, std::string_view original);

}  // namespace velquor::cloud
