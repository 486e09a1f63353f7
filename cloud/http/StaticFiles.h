#pragma once
// Serves the built web client: content types (wasm as application/wasm, which streaming compilation
// requires), brotli when the build put a precompressed name.br beside a file, else gzip (the build's
// name.gz when there is one), when the browser accepts it, ETags and revalidation, long caching only for
// file names that carry a content hash.
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

class StaticFiles {
public:
    // An empty root serves a small page at / so that the connectivity probe and a browser still get an answer.
    // Throws when the root cannot be opened.
    explicit StaticFiles(std::filesystem::path root);

    // Files above this are streamed from disk for each request instead of being held in memory.
    static constexpr size_t MAX_CACHED_FILE = 16 << 20;
    static constexpr size_t MAX_CACHED_BYTES = 128 << 20;
    // Set on an answer whose body is to be streamed from the file it names; the session removes it.
    static constexpr std::string_view STREAM_HEADER = "X-Velquor-Stream-File";

    const std::filesystem::path& root() const { return _root; }

    Response serve(const RequestContext& context);

    static std::string_view content_type_for(std::string_view extension);
    static bool has_content_hash(std::string_view file_name);

private:
    struct Entry {
        int64_t mtime_ns = 0;
        int64_t size = 0;
        std::string etag;
        std::string content_type;
        std::string cache_control;
        std::string body;
        std::string gzip_body;    // the build's name.gz or our own; empty when compression does not pay
        std::string br_body;      // the build's name.br, when it holds exactly this body
        std::string stream_path;  // set instead of body for a file too large to hold
    };

    std::shared_ptr<const Entry> load(int fd, const std::string& real_path, int64_t mtime_ns, int64_t size);

    std::filesystem::path _root;
    std::string _root_prefix;  // the canonical root with a trailing slash
    size_t _cached_bytes = 0;
    std::shared_mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> _cache;
};

}  // namespace velquor::cloud
