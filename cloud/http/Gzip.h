#pragma once
#include <string>
#include <string_view>

namespace velquor::cloud {

// The gzip file format (RFC 1952) of `data`, at zlib's strongest level: static files are compressed
// once per version and then served many times.
std::string gzip_compress(std::string_view data);

}  // namespace velquor::cloud
