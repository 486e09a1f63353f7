#pragma once
// Serves the built web client: content types (wasm as application/wasm, which streaming compilation
// requires), gzip when the browser accepts it, ETags and revalidation, long caching only for file names
// that carry a content hash.
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "cloud/http_message.h"

namespace velquor::cloud {

class StaticFiles {
public:
    // An empty root serves a small page at / so that the connectivity probe and a browser still get an answer.
    explicit StaticFiles(std::filesystem::path root);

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
        std::string gzip_body;  // empty when compression does not pay
    };

    std::shared_ptr<const Entry> load(const std::string& relative, const std::filesystem::path& file, int64_t mtime_ns, int64_t size);

    std::filesystem::path _root;
    std::shared_mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> _cache;
};

}  // namespace velquor::cloud
