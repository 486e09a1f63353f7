// The web client's files over HTTP: types, compression, revalidation, caching, and paths that try to
// leave the web root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <brotli/encode.h>

#include <fstream>
#include <thread>

#include "cloud/http/Gzip.h"
#include "cloud/http/StaticFiles.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

// Rewriting an existing file replaces its content, which is how a test changes a file under a
// running server. The stream closes at the end of the statement, so the write is finished on
// return.
void write_file(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// size goes in as the room in out and comes back as the bytes written. The settings are the same
// for each call, so calling again on the same data gives the body to expect.
std::string brotli(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// Each test starts its own server on a fresh web root. The secret file lies beside the root and
// its name begins with the root's: for /tmp/abc it is /tmp/abc-secret.txt, which a check that only
// compared the beginnings of paths would let through.
class CloudStatic : public ::testing::Test {
protected:
    TempDir web;
    std::string script = std::string(4000, 'x') + "console.log('velquor');";
    void SetUp() override {
        write_file(web.path() / "index.html", "<!doctype html><title>Velquor</title>");
        write_file(web.path() / "game.js", script);
        // The literal begins with a NUL, so its length of 8 must be given. With 3000 bytes after
        // it the file has 3008, the length the HEAD check expects.
        write_file(web.path() / "game.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(3000, '\0'));
        write_file(web.path() / "app.3f2a9c1b.css", std::string(2000, ' ') + "body{}");
        write_file(web.path() / "manifest.webmanifest", "{}");
        write_file(web.path() / "icons" / "icon.png", "png");
        write_file(web.path().parent_path() / (web.path().filename().string() + "-secret.txt"), "secret");
    }
    // The secret file is outside the TempDir, whose destructor would leave it behind.
    void TearDown() override { std::filesystem::remove(web.path().parent_path() / (web.path().filename().string() + "-secret.txt")); }
};

TEST_F(CloudStatic, FilesAreServedWithTheirTypesCompressionAndCaching) {
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    const std::vector<std::pair<std::string, std::string>> types = {
        {"/", "text/html; charset=utf-8"},
        {"/game.js", "text/javascript; charset=utf-8"},
        {"/game.wasm", "application/wasm"},
        {"/app.3f2a9c1b.css", "text/css; charset=utf-8"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/icons/icon.png", "image/png"},
    };
    for (const auto& [path, type] : types) {
        auto r = http_request(s.port(), "GET", path);
        EXPECT_EQ(r.status, 200u) << path;
        EXPECT_EQ(r.header("content-type"), type) << path;
        EXPECT_EQ(r.header("x-content-type-options"), "nosniff") << path;
    }
    auto plain = http_request(s.port(), "GET", "/game.js");
    EXPECT_EQ(plain.body, script);
    EXPECT_EQ(plain.header("content-encoding"), "");
    EXPECT_EQ(plain.header("cache-control"), "no-cache");
    // br comes first in the list, but no .br copy lies beside game.js in this test, so the answer
    // is gzip. Vary tells a cache that the body depends on Accept-Encoding.
    auto gz = http_request(s.port(), "GET", "/game.js", "", {{"Accept-Encoding", "br, gzip"}});
    EXPECT_EQ(gz.header("content-encoding"), "gzip");
    EXPECT_EQ(gz.header("vary"), "Accept-Encoding");
    EXPECT_LT(gz.body.size(), script.size() / 4);
    EXPECT_EQ(gz.body.substr(0, 2), std::string("\x1f\x8b"));
    EXPECT_EQ(http_request(s.port(), "GET", "/game.wasm", "", {{"Accept-Encoding", "gzip"}}).header("content-encoding"), "gzip");
    // A weight of 0 is a refusal, not a low preference: finding the word gzip in the header is not
    // enough.
    EXPECT_EQ(http_request(s.port(), "GET", "/game.js", "", {{"Accept-Encoding", "gzip;q=0"}}).header("content-encoding"), "");
    // Only names that carry a content hash are cached for long.
    EXPECT_EQ(http_request(s.port(), "GET", "/app.3f2a9c1b.css").header("cache-control"), "public, max-age=31536000, immutable");

    // Revalidation: the ETag answers 304 until the file changes.
    std::string etag = plain.header("etag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(http_request(s.port(), "GET", "/game.js", "", {{"If-None-Match", etag}}).status, 304u);
    // The pause keeps the two writes apart, so that their modification times can differ even on a
    // coarse file clock. The size changes too, from 4023 bytes to 7.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write_file(web.path() / "game.js", "changed");
    auto changed = http_request(s.port(), "GET", "/game.js", "", {{"If-None-Match", etag}});
    EXPECT_EQ(changed.status, 200u);
    EXPECT_EQ(changed.body, "changed");

    auto head = http_request(s.port(), "HEAD", "/game.wasm");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("content-length"), std::to_string(3008));
    EXPECT_EQ(http_request(s.port(), "GET", "/icons").status, 301u);
    EXPECT_EQ(http_request(s.port(), "POST", "/index.html", "x").status, 405u);
}

// A build's name.br beside a file is served to browsers that take brotli, and its name.gz to those that
// take gzip only, each only when it holds exactly that file: a stale copy, a link, or a refusal of br leaves
// the server's own gzip.
TEST_F(CloudStatic, ThePrecompressedCopiesAreServedOnlyWhenTheyHoldTheFile) {
    const std::string wasm = std::string("\0asm\1\0\0\0", 8) + std::string(3000, '\0');
    write_file(web.path() / "game.wasm.br", brotli(wasm));
    write_file(web.path() / "game.js.br", brotli("an older game.js"));
    // Another compressor's bytes (the header names another system), so that the copy is told from our own.
    std::string wasm_gz = gzip_compress(wasm);
    wasm_gz[9] = '\xff';
    write_file(web.path() / "game.wasm.gz", wasm_gz);
    write_file(web.path() / "game.js.gz", gzip_compress("an older game.js"));
    write_file(web.path() / "app.3f2a9c1b.css.gz", gzip_compress(std::string(2000, ' ') + "body{}") + "trailing");
    // The linked bytes are the right brotli of the stylesheet, so only being a link can rule this
    // copy out.
    write_file(web.path() / "app.3f2a9c1b.css.real", brotli(std::string(2000, ' ') + "body{}"));
    std::filesystem::create_symlink(web.path() / "app.3f2a9c1b.css.real", web.path() / "app.3f2a9c1b.css.br");
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    // br wins wherever it is accepted and its copy holds the file, even when listed after gzip.
    // br;q=0 refuses it, and brx is another name that merely begins with br.
    const struct {
        const char* path;
        const char* accept;
        const char* encoding;
    } cases[] = {
        {"/game.wasm", "gzip, deflate, br, zstd", "br"},
        {"/game.wasm", "br", "br"},
        {"/game.wasm", "gzip", "gzip"},
        {"/game.wasm", "br;q=0, gzip", "gzip"},
        {"/game.wasm", "brx, gzip", "gzip"},
        {"/game.js", "gzip, br", "gzip"},           // the .br and .gz beside it hold other bytes
        {"/app.3f2a9c1b.css", "br, gzip", "gzip"},  // a link, not the build's file; its .gz goes on past the file
    };
    std::string gz_etag;
    for (const auto& c : cases) {
        auto r = http_request(s.port(), "GET", c.path, "", {{"Accept-Encoding", c.accept}});
        EXPECT_EQ(r.status, 200u) << c.path << " " << c.accept;
        EXPECT_EQ(r.header("content-encoding"), c.encoding) << c.path << " " << c.accept;
        EXPECT_EQ(r.header("vary"), "Accept-Encoding") << c.path;
        if (std::string(c.encoding) == "br") {
            EXPECT_EQ(r.body, brotli(wasm)) << c.accept;
        }
        if (std::string(c.path) == "/game.wasm" && std::string(c.encoding) == "gzip") {
            EXPECT_EQ(r.body, wasm_gz) << c.accept;
            gz_etag = r.header("etag");
        }
        if (std::string(c.path) != "/game.wasm") {
            // This header byte does not depend on the data, so compressing a single letter gives
            // the value to compare with.
            EXPECT_EQ(r.body[9], gzip_compress("x")[9]) << c.path << ": the server's own gzip";
        }
    }
    // Each coding has its own ETag: a cache never answers a br request with a gzip body.
    auto br = http_request(s.port(), "GET", "/game.wasm", "", {{"Accept-Encoding", "br"}});
    EXPECT_NE(br.header("etag"), gz_etag);
    EXPECT_EQ(http_request(s.port(), "GET", "/game.wasm", "", {{"Accept-Encoding", "br"}, {"If-None-Match", br.header("etag")}}).status, 304u);
    // The tag belongs to the br body, but this request would get the gzip one, so the answer is a
    // full 200.
    EXPECT_EQ(http_request(s.port(), "GET", "/game.wasm", "", {{"Accept-Encoding", "gzip"}, {"If-None-Match", br.header("etag")}}).status, 200u);
}

TEST_F(CloudStatic, PathsOutsideTheWebRootAreNotFound) {
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    std::string sibling = web.path().filename().string() + "-secret.txt";
    // The ways out are a plain .., the same in escapes, two steps up from a real folder, and an
    // escaped slash. %00 would end a C string at /game.js, and %zz is no valid escape at all.
    for (const std::string& path :
         std::vector<std::string>{"/../" + sibling, "/%2e%2e/" + sibling, "/icons/../../" + sibling, "/%2E%2E%2F" + sibling, "/.hidden",
                                  "/game.js%00.png", "/nope.html", "/icons/%zz"}) {
        auto r = http_request(s.port(), "GET", path);
        EXPECT_EQ(r.status, 404u) << path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << path;
    }
}

// Absolute paths, encoded separators, links and special files: nothing outside the root is ever served,
// the server's own keys and database least of all.
TEST_F(CloudStatic, NothingOutsideTheRootIsServedWhateverThePathSays) {
    auto outside = web.path().parent_path() / (web.path().filename().string() + "-secret.txt");
    std::filesystem::create_directories(web.path() / "links");
    std::filesystem::create_symlink(outside, web.path() / "links" / "out.txt");
    // This link reaches the secret file as /links/up/NAME with no .. in the request, so checking
    // the text of the path cannot catch it.
    std::filesystem::create_directory_symlink(web.path().parent_path(), web.path() / "links" / "up");
    std::filesystem::create_symlink(web.path() / "game.js", web.path() / "links" / "in.js");
    // Opening a FIFO for reading normally waits for a writer, so a server that opened it unchecked
    // would hang. Without the FIFO the 404 would only mean a missing file, hence the ASSERT.
    ASSERT_EQ(::mkfifo((web.path() / "pipe.js").c_str(), 0600), 0);
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    // canonical() throws for a missing file, so the key and the database must exist once the
    // server has started. data_dir() is the TempDir itself; the server's folder is data below it.
    auto key = std::filesystem::canonical(s.data_dir() / "data" / "keys" / "id-token-ed25519.key").string();
    auto db = std::filesystem::canonical(s.data_dir() / "data" / "velquor.sqlite3").string();
    std::string up = "/links/up/" + outside.filename().string();
    // A slash before an absolute path gives a double slash. With one slash taken off, the rest is
    // still absolute, and std::filesystem's / operator would let it replace the root. The last two
    // name real files, but through dot or empty segments, and are refused as well.
    for (const std::string& path :
         std::vector<std::string>{"/" + outside.string(), "//etc/hostname", "/%2Fetc/hostname", "/%2fetc%2fhostname", "/" + key,
                                  "//proc/self/cwd/" + key, "/" + db + "-wal", "/" + db, "/icons%2F..%2F..%2Fx", "/icons%5C..%5Cx",
                                  "/links/out.txt", up, "/pipe.js", "/links/up", "/.//index.html", "/icons//icon.png"}) {
        auto r = http_request(s.port(), "GET", path);
        EXPECT_EQ(r.status, 404u) << path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << path;
        // The database need not contain that word, so the length of the answer is limited too.
        EXPECT_LT(r.body.size(), 100u) << path;
    }
    // A link that stays inside the root is followed.
    auto in = http_request(s.port(), "GET", "/links/in.js");
    EXPECT_EQ(in.status, 200u);
    EXPECT_EQ(in.body, script);
}

TEST_F(CloudStatic, LargeFilesAreStreamedAndHeadCarriesNoBody) {
    std::string big(StaticFiles::MAX_CACHED_FILE + 12345, 'b');
    // Marks the first byte of each 4096-byte block with a letter that moves on, such as c at 8192,
    // so that a block lost, repeated or out of place shows.
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = char('a' + (i / 4096) % 26);
    write_file(web.path() / "big.data", big);
    TestServer s([&](Settings& st) { st.web_root = web.path(); });
    auto r = http_request(s.port(), "GET", "/big.data", "", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("content-length"), std::to_string(big.size()));
    // EXPECT_TRUE keeps a failure from printing both bodies.
    EXPECT_TRUE(r.body == big);
    for (const std::string path : {"/big.data", "/game.js", "/health", "/"}) {
        // The raw bytes are looked at here, so that anything sent after the head is seen.
        // Connection: close asks the server to end the stream with the answer.
        auto raw = raw_exchange(s.port(), "HEAD " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        auto end = raw.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << path;
        EXPECT_EQ(raw.substr(0, 12), "HTTP/1.1 200") << path;
        EXPECT_EQ(raw.size(), end + 4) << path << ": a HEAD answer carried a body";
        EXPECT_NE(raw.find("Content-Length: "), std::string::npos) << path;
    }
}

TEST_F(CloudStatic, TheDataDirectoryAndTheWebRootMustBeApart) {
    TempDir outer;
    std::filesystem::create_directories(outer.path() / "site");
    write_file(outer.path() / "site" / "index.html", "<!doctype html>");
    // Data inside the root, the root inside the data, and both the same folder: in the first and
    // last the keys and the database would lie in the served tree.
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>> cases = {
        {web.path(), web.path() / "data"}, {outer.path() / "site", outer.path()}, {web.path(), web.path()}};
    for (const auto& [root, data] : cases) {
        // The tweak runs after the defaults, so it replaces TestServer's own data_dir as well. The
        // error comes out of TestServer's constructor, where CloudServer is built and started.
        EXPECT_THROW(
            {
                TestServer s([&](Settings& st) {
                    st.web_root = root;
                    st.data_dir = data;
                });
            },
            std::runtime_error)
            << root << " " << data;
    }
}

TEST(CloudStaticDefaults, WithoutAWebRootTheRootStillAnswers) {
    TestServer s;
    auto r = http_request(s.port(), "GET", "/");
    EXPECT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("velquor-cloud"), std::string::npos);
    EXPECT_EQ(http_request(s.port(), "GET", "/health").json()["status"], "ok");
    EXPECT_TRUE(StaticFiles::has_content_hash("chunk-5d41402abc4b2a76.wasm"));
    // Eight hex letters, but here they are the whole name, not a part added to one as in
    // chunk-5d41402abc4b2a76.
    EXPECT_FALSE(StaticFiles::has_content_hash("deadbeef.js"));
    EXPECT_FALSE(StaticFiles::has_content_hash("game.js"));
}

}  // namespace
}  // namespace velquor::cloud::test
