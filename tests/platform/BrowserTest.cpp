/*
 * Checks which addresses the browser launcher accepts and how it hands them to an external opener
 * program. The first test calls the address filter directly. The other two build a browser around
 * a fake opener script that writes its argument count and arguments to a file, so whether the
 * opener ran, and with what, can be read from that file.
 */
#include <platform/Browser.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace fs = std::filesystem;

TEST(Browser, OnlyAbsoluteHttpAndHttpsAddressesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://velquor.example/privacy", true},
        {"HTTP://velquor.example", true},
        {"http://127.0.0.1:8080/?a=1#top", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript://x.example/%0Aalert(1)", false},
        {" https://velquor.example", false},
        {"https://velquor.example/a b", false},
        {"https://velquor.example/\n", false},
        {"https://", false},
        {"https:///path", false},
        {"http:/velquor.example", false},
        {"httpx://velquor.example", false},
        {"ftp://velquor.example", false},
        {"mailto:team@velquor.example", false},
        {"//velquor.example", false},
        {"", false},
    };
    for (auto [url, ok] : cases) EXPECT_EQ(platform::is_browsable_url(url), ok) << url;
}

namespace {

// An opener that records its arguments, one per line, the way a test double of xdg-open would.
fs::path write_fake_opener(const fs::path& dir, const fs::path& out) {
    fs::path script = dir / "fake-open";
    // The script writes to a .tmp file and renames it with mv, so a reader polling for the final
    // name finds a finished file. The stream is a temporary that closes at the end of this
    // statement, so the script is complete before it is made executable.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '"
                          << out.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    return script;
}

std::string wait_and_read(const fs::path& file) {
    // Bounded so a broken opener fails the test instead of hanging it; no timing is asserted.
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the wait ran out, after 500 pauses of 10 ms or about 5 s, the file does not open and the
    // result is an empty string, which the caller's comparison reports.
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Browser, TheAddressReachesTheOpenerAsOneArgumentNeverThroughAShell) {
    TempDir tmp;
    const fs::path out = tmp.path() / "args";
    const fs::path marker = tmp.path() / "pwned";
    auto browser = platform::make_system_browser(write_fake_opener(tmp.path(), out).string());

    const std::string url = "https://x.example/a;touch${IFS}" + marker.string() + "|id&b=$(id)`id`'\"<>";
    ASSERT_TRUE(browser->open(url));
    // The leading 1 is the script's $#: the whole address arrived as a single argument, shell
    // characters intact. This wait has to precede the marker check, since a missing marker proves
    // nothing until the opener has run.
    EXPECT_EQ(wait_and_read(out), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Browser, RefusedOrUnstartableOpensRunNothing) {
    TempDir tmp;
    const fs::path out = tmp.path() / "args";
    auto browser = platform::make_system_browser(write_fake_opener(tmp.path(), out).string());
    EXPECT_FALSE(browser->open("file:///etc/passwd"));
    EXPECT_FALSE(browser->open("javascript:alert(1)"));
    EXPECT_FALSE(fs::exists(out));

    auto missing = platform::make_system_browser((tmp.path() / "no-such-opener").string());
    // The address itself passes the filter, so the false here has to come from the opener that
    // cannot be started.
    EXPECT_FALSE(missing->open("https://velquor.example"));
}
