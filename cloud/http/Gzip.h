#pragma once
#include <string>
#include <string_view>

namespace velquor::cloud {

// The gzip file format (RFC 1952) of `data`, at zlib's strongest level: static files are compressed
// once per version and then served many times.
std::string gzip_compress(std::string_view data);

// Whether `compressed` is one gzip member of exactly `original`, nothing after it: a build's name.gz is
// served only after this check, as name.br is.
bool gzip_decodes_to(std::string_view compressed, std::string_view original);

}  // namespace velquor::cloud
