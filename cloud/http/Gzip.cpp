/*
 * Packs a byte string into gzip form in one call, and checks a ready-made gzip stream against the
 * bytes it should hold without storing its whole output.
 */
#include "cloud/http/Gzip.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace velquor::cloud {

std::string gzip_compress(std::string_view data) {
    z_stream zs{};
    // Window bits 15 plus 16 make zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib deflateInit2 failed");
    // Sized after deflateInit2, since the bound depends on those settings; a single Z_FINISH call
    // can then reach Z_STREAM_END.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib deflate failed");
    return out;
}

bool gzip_decodes_to(std::string_view compressed, std::string_view original) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    // Decoded in pieces and compared as it goes: a stream that would grow past the original stops at once.
    std::string piece(64 << 10, '\0');
    size_t matched = 0;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(piece.data());
        zs.avail_out = static_cast<uInt>(piece.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = piece.size() - zs.avail_out;
        // matched never passes original.size(), so the subtraction cannot wrap: with 100 bytes
        // expected, a first piece of 101 fails here.
        if (got > original.size() - matched || std::string_view(piece.data(), got) != original.substr(matched, got)) return false;
        matched += got;
        if (rc == Z_STREAM_END) return matched == original.size() && zs.avail_in == 0;
        // Input used up with nothing produced means a truncated stream; if output did come,
        // another round fetches what zlib still holds.
        if (rc != Z_OK || (zs.avail_in == 0 && got == 0)) return false;
    }
}

}  // namespace velquor::cloud
