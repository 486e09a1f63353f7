/*
 * Serves files below one root directory, with caching, validators and compressed variants. A
 * request path is first checked as text, then the file is opened, and the name the kernel gives
 * for the open descriptor must lie inside the root. The descriptor is then turned into an
 * immutable entry, taken from the cache or read from disk, and the answer picks the plain, gzip or
 * br body of that entry. Threads share the cache under one reader-writer lock; entries are
 * reference counted, so an answer may outlive its entry's place in the cache.
 */
#include "cloud/http/StaticFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <fstream>
#include <sstream>

#include "cloud/http/Brotli.h"
#include "cloud/http/Gzip.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

namespace {

constexpr std::string_view PLACEHOLDER =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>velquor-cloud</title></head>"
    "<body><h1>velquor-cloud is running</h1><p>No web client is configured (--web-root).</p></body></html>\n";

// Includes application/octet-stream, the type content_type_for gives to .data and to unknown
// extensions. Images other than SVG, fonts and audio are left out, so load neither compresses them
// nor looks for packed copies.
bool is_compressible(std::string_view type) {
    return type.starts_with("text/") || type.find("javascript") != std::string_view::npos || type.find("json") != std::string_view::npos ||
           type == "application/wasm" || type == "image/svg+xml" || type == "application/xml" || type == "application/octet-stream";
}

// Whether Accept-Encoding names the coding without refusing it (q=0).
bool accepts(const Request& req, std::string_view coding) {
    auto it = req.find(http::field::accept_encoding);
    if (it == req.end()) return false;
    std::string_view v(it->value().data(), it->value().size());
    size_t pos = 0;
    // Steps over a hit that is only part of a longer name and searches on: in "x-gzip, gzip" the
    // hit at 2 follows a '-' and is passed, the one at 8 counts.
    for (;; pos += coding.size()) {
        pos = v.find(coding, pos);
        if (pos == std::string_view::npos) return false;
        // A whole token: "br" is not the end of some other coding's name.
        const bool starts = pos == 0 || v[pos - 1] == ',' || v[pos - 1] == ' ';
        const size_t end = pos + coding.size();
        if (starts && (end == v.size() || v[end] == ',' || v[end] == ';' || v[end] == ' ')) break;
    }
    auto rest = v.substr(pos + coding.size());
    // Parameters after the next comma belong to another coding and must not decide about this one.
    auto comma = rest.find(',');
    rest = rest.substr(0, comma);
    return rest.find("q=0") == std::string_view::npos || rest.find("q=0.") != std::string_view::npos;
}

// Decoded, relative, and free of anything that could leave the root: absolute paths (a doubled
// slash), empty, "." and ".." segments, encoded separators, NUL, backslashes and hidden names.
std::optional<std::string> safe_relative_path(std::string_view raw_path) {
    if (raw_path.empty() || raw_path[0] != '/') return std::nullopt;
    // Checked before decoding, since afterwards an encoded slash could no longer be told from a
    // real one.
    for (size_t i = 0; i + 2 < raw_path.size(); ++i)
        if (raw_path[i] == '%' && ((raw_path[i + 1] == '2' && (raw_path[i + 2] == 'f' || raw_path[i + 2] == 'F')) ||
                                   (raw_path[i + 1] == '5' && (raw_path[i + 2] == 'c' || raw_path[i + 2] == 'C'))))
            return std::nullopt;
    auto decoded = percent_decode(raw_path, false);
    if (!decoded) return std::nullopt;
    // Drops only the first slash; a second one stays and makes an empty first segment, which the
    // loop below refuses.
    std::string rel = decoded->substr(1);
    if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return std::nullopt;
    // A directory path names its index: "/" becomes "index.html" and "/docs/" becomes
    // "docs/index.html".
    if (rel.empty() || rel.back() == '/') rel += "index.html";
    size_t start = 0;
    for (;;) {
        size_t slash = rel.find('/', start);
        std::string_view seg = std::string_view(rel).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Tests the decoded segments, so dots written as escapes are caught as well. The one
        // hidden name let through is .well-known.
        if (seg.empty() || seg == "." || seg == ".." || (seg[0] == '.' && seg != ".well-known")) return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return rel;
}

// The real path of an open file, from the kernel: what it names is what was opened, whatever links led there.
std::optional<std::string> path_of(int fd) {
    char buf[PATH_MAX];
    auto link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    // readlink adds no terminator and cuts a long name silently, so a completely filled buffer
    // counts as a failure.
    if (n <= 0 || size_t(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, size_t(n));
}

// Owns a descriptor and closes it on every way out of the scope; a negative one is left alone. Do
// not copy it, as each copy would close the same descriptor.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The build's precompressed copy of a file (its name plus .br or .gz, a plain file beside it, never a link),
// when it decodes to exactly the file's body; else empty, and the server compresses the file itself.
std::string precompressed(const std::string& real_path, const char* suffix, const std::string& body,
                          bool (*decodes_to)(std::string_view, std::string_view)) {
    Fd f{::open((real_path + suffix).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW)};
    struct stat st {};
    // A copy no smaller than the body gains nothing and is refused before any of it is read.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || size_t(st.st_size) >= body.size()) return {};
    std::string packed(size_t(st.st_size), '\0');
    size_t got = 0;
    // pread may return less than asked. A result of 0 means the file became shorter after fstat,
    // and the copy is dropped.
    while (got < packed.size()) {
        ssize_t n = ::pread(f.fd, packed.data() + got, packed.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += size_t(n);
    }
    // Decoding and comparing keeps a stale copy, left from an earlier build, from being sent for a
    // newer file.
    return decodes_to(packed, body) ? packed : std::string();
}

// serve answers a refused path, a missing file and one outside the root alike, so the client
// cannot tell these cases apart.
Response not_found() {
    Response res{http::status::not_found, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.body() = "Not found\n";
    return res;
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : _root(std::move(root)) {
    // An empty root is allowed: serve then answers with the placeholder page and never opens a
    // file.
    if (_root.empty()) return;
    std::error_code ec;
    auto real = std::filesystem::canonical(_root, ec);
    if (ec) throw std::runtime_error("the web root " + _root.string() + " cannot be opened: " + ec.message());
    _root = real;
    _root_prefix = real.string();
    // The closing slash makes the prefix test stop at a directory boundary: without it a root of
    // /srv/web would also match /srv/web-old/a.js.
    if (!_root_prefix.ends_with('/')) _root_prefix += '/';
}

// The extension comes with its dot and is compared as written, so ".PNG" gets the fallback type.
// The views point at string literals and stay valid after the call.
std::string_view StaticFiles::content_type_for(std::string_view ext) {
    static const std::unordered_map<std::string_view, std::string_view> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "application/xml"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".data", "application/octet-stream"},
    };
    auto it = types.find(ext);
    return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

bool StaticFiles::has_content_hash(std::string_view name) {
    // app.3f2a9c1b.js, chunk-5d41402abc4b2a76.wasm: a run of at least 8 hex digits between separators.
    size_t run = 0;
    bool digit = false;
    for (size_t i = 0; i <= name.size(); ++i) {
        // One step past the end a '.' stands in, so a run that reaches the end of the name is
        // closed and tested too.
        char c = i < name.size() ? name[i] : '.';
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (hex) {
            ++run;
            digit |= c >= '0' && c <= '9';
        } else {
            // The digit is required so that a word of the letters a to f, as in app.deadbeef.js,
            // does not pass for a hash. In app.3f2a9c1b.js the run ends at i = 12 and starts at 4,
            // after a '.', and counts.
            if (run >= 8 && digit && (c == '.' || c == '-' || c == '_')) {
                size_t start = i - run;
                if (start > 0 && (name[start - 1] == '.' || name[start - 1] == '-' || name[start - 1] == '_')) return true;
            }
            run = 0;
            digit = false;
        }
    }
    return false;
}

// Returns the cached entry while modification time and size both still match, else builds a new
// one from the descriptor. Reading and compressing happen outside the lock, so slow work on one
// file does not hold up requests for others; two threads may then build the same entry, and the
// later one replaces the earlier. Null means the file could not be read in full.
std::shared_ptr<const StaticFiles::Entry> StaticFiles::load(int fd, const std::string& real_path, int64_t mtime_ns, int64_t size) {
    {
        std::shared_lock lock(_mutex);
        auto it = _cache.find(real_path);
        if (it != _cache.end() && it->second->mtime_ns == mtime_ns && it->second->size == size) return it->second;
    }
    auto entry = std::make_shared<Entry>();
    entry->mtime_ns = mtime_ns;
    entry->size = size;
    std::ostringstream etag;
    // Both numbers are in hex: 4096 bytes modified 255 ns after the epoch give "ff-1000", quotes
    // included.
    etag << '"' << std::hex << mtime_ns << '-' << size << '"';
    entry->etag = etag.str();
    auto name = std::filesystem::path(real_path).filename();
    entry->content_type = std::string(content_type_for(name.extension().string()));
    // A hashed name is taken to change with its content, so browsers may keep it for a year
    // without asking. With no-cache they may store the file but must check it with the ETag before
    // each use.
    entry->cache_control = has_content_hash(name.string()) ? "public, max-age=31536000, immutable" : "no-cache";
    if (size > int64_t(MAX_CACHED_FILE)) {
        // Too large to hold: streamed from the file for each request, never read whole into memory.
        entry->stream_path = real_path;
        return entry;
    }
    entry->body.resize(size_t(size));
    size_t got = 0;
    while (got < entry->body.size()) {
        ssize_t n = ::pread(fd, entry->body.data() + got, entry->body.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        // A file that shrank since fstat ends here, so no partly filled body gets into the cache.
        if (n <= 0) return nullptr;
        got += size_t(n);
    }
    if (is_compressible(entry->content_type) && entry->body.size() > 256) {
        // The build's zopfli copy is a few per cent smaller than zlib's best: what a browser without br gets.
        auto gz = precompressed(real_path, ".gz", entry->body, gzip_decodes_to);
        if (gz.empty()) gz = gzip_compress(entry->body);
        // gzip is kept only when it saves more than a tenth: for a body of 1000 bytes, 899 is kept
        // and 900 is not.
        if (gz.size() < entry->body.size() * 9 / 10) entry->gzip_body = std::move(gz);
        // There is no fallback here: br is offered only when the build supplied a matching copy.
        entry->br_body = precompressed(real_path, ".br", entry->body, brotli_decodes_to);
    }
    size_t cost = entry->body.size() + entry->gzip_body.size() + entry->br_body.size();
    std::unique_lock lock(_mutex);
    // The old entry goes first, so that its bytes are not counted beside those of its replacement.
    // Each removal must subtract the same three sizes that make up cost, or _cached_bytes drifts
    // from what the cache holds.
    if (auto it = _cache.find(real_path); it != _cache.end()) {
        _cached_bytes -= it->second->body.size() + it->second->gzip_body.size() + it->second->br_body.size();
        _cache.erase(it);
    }
    // Bounded: older entries make room (any will do; they are read again from disk when asked for).
    while (!_cache.empty() && _cached_bytes + cost > MAX_CACHED_BYTES) {
        auto victim = _cache.begin();
        _cached_bytes -= victim->second->body.size() + victim->second->gzip_body.size() + victim->second->br_body.size();
        _cache.erase(victim);
    }
    _cache[real_path] = entry;
    _cached_bytes += cost;
    return entry;
}

// The order of the checks matters: the text of the path before the open, the kernel's name for the
// file before its type. A directory outside the root thus gets a 404 and not a redirect that would
// reveal it.
Response StaticFiles::serve(const RequestContext& ctx) {
    const auto& req = ctx.request;
    bool head = req.method() == http::verb::head;
    if (!head && req.method() != http::verb::get) {
        Response res{http::status::method_not_allowed, 11};
        res.set(http::field::allow, "GET, HEAD");
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = "Method not allowed\n";
        return res;
    }
    if (_root.empty()) {
        if (ctx.path != "/" && ctx.path != "/index.html") return not_found();
        Response res{http::status::ok, 11};
        res.set(http::field::content_type, "text/html; charset=utf-8");
        res.set(http::field::cache_control, "no-cache");
        res.body() = std::string(PLACEHOLDER);
        return res;
    }
    auto relative = safe_relative_path(ctx.path);
    if (!relative) return not_found();
    auto file = _root / *relative;
    // O_NONBLOCK: opening a FIFO must not hang the thread; the fstat below refuses it anyway.
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (f.fd < 0) return not_found();
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return not_found();
    auto real = path_of(f.fd);
    // Whatever links the path went through, the file opened must lie inside the root.
    if (!real || !(real->size() > _root_prefix.size() && real->starts_with(_root_prefix))) return not_found();
    // The slash makes relative links in the index page resolve inside the directory, and the next
    // request then finds its index.html.
    if (S_ISDIR(st.st_mode)) {
        Response res{http::status::moved_permanently, 11};
        res.set(http::field::location, std::string(ctx.path) + "/");
        return res;
    }
    if (!S_ISREG(st.st_mode)) return not_found();
    int64_t mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    auto entry = load(f.fd, *real, mtime_ns, st.st_size);
    if (!entry) return not_found();

    const bool br = !entry->br_body.empty() && accepts(req, "br");
    const bool gzip = !br && !entry->gzip_body.empty() && accepts(req, "gzip");
    // Each coding needs its own tag, because the bytes differ: the closing quote is cut off and
    // put back after the suffix, so "ff-1000" becomes "ff-1000-br".
    std::string etag = br ? entry->etag.substr(0, entry->etag.size() - 1) + "-br\""
                       : gzip ? entry->etag.substr(0, entry->etag.size() - 1) + "-gz\""
                              : entry->etag;
    Response res{http::status::ok, 11};
    res.set(http::field::cache_control, entry->cache_control);
    res.set(http::field::etag, etag);
    res.set("X-Content-Type-Options", "nosniff");
    // Set even when the plain body is sent, since a shared cache must not hand that answer, or a
    // packed one, to clients with other encodings.
    if (!entry->gzip_body.empty() || !entry->br_body.empty()) res.set(http::field::vary, "Accept-Encoding");
    auto inm = req.find(http::field::if_none_match);
    // The search covers a list of tags and the weak form W/"..." too; the quotes in etag keep it
    // from matching part of a longer tag.
    if (inm != req.end() && std::string_view(inm->value().data(), inm->value().size()).find(etag) != std::string_view::npos) {
        res.result(http::status::not_modified);
        return res;
    }
    res.set(http::field::content_type, entry->content_type);
    if (!entry->stream_path.empty()) {
        // The session streams the file; the header never leaves the server.
        res.set(STREAM_HEADER, entry->stream_path);
        // The body is empty for a streamed file, so the length has to come from the entry.
        res.content_length(uint64_t(entry->size));
        return res;
    }
    if (br) res.set(http::field::content_encoding, "br");
    if (gzip) res.set(http::field::content_encoding, "gzip");
    // Shared with the cache entry (kept alive by it): every answer sends the same bytes.
    res.body().share(std::shared_ptr<const std::string>(entry, br ? &entry->br_body : gzip ? &entry->gzip_body : &entry->body));
    return res;
}

}  // namespace velquor::cloud
