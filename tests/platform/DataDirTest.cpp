/*
 * Runs a directory of named files against the real file system, each test in its own TempDir. The
 * helpers look at the disk directly or change process-wide state for one scope: a cap on file size
 * makes writes fail, and environment variables steer the default root. Writes come in two kinds,
 * immediate and queued; the queued ones report a failure late and have to stay in order with
 * reads, removals and the destructor.
 */
#include <platform/DataDir.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempDir.h"

using platform::DataDir;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

mode_t mode_of(const fs::path& p) {
    // Zeroed so that a failed stat yields mode 0, which cannot match an expected 0600.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Caps the size of any file this process writes, as a full disk would.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        // Exceeding the limit raises SIGXFSZ, which by default kills the process. Ignoring it
        // before the limit drops makes the write fail with an error instead.
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = _saved;
        // Only the soft limit moves. An unprivileged process cannot raise a lowered hard limit, so
        // the destructor could not put it back.
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _old_handler);
    }

private:
    rlimit _saved{};
    void (*_old_handler)(int);
};

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : _name(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned. An
        // empty optional means the variable was unset, and the destructor then unsets it again.
        if (const char* old = std::getenv(name)) _old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvVar() { _old ? ::setenv(_name, _old->c_str(), 1) : ::unsetenv(_name); }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace

TEST(DataDir, WritesReadsAndRemovesCreatingTheDirectory) {
    TempDir tmp;
    DataDir dir(tmp.path() / "nested" / "velquor");
    EXPECT_FALSE(dir.exists("saveld.json"));
    EXPECT_FALSE(dir.read("saveld.json"));
    ASSERT_TRUE(dir.write_atomic("saveld.json", "{\"score\":1}\n"));
    // The explicit length of 10 (3 + 1 + 5 + 1) carries the NUL byte through; without it the
    // string would end at "two".
    ASSERT_TRUE(dir.write_atomic("saveld.json", std::string("two\0lines\n", 10)));
    EXPECT_TRUE(dir.exists("saveld.json"));
    EXPECT_EQ(dir.read("saveld.json"), std::string("two\0lines\n", 10));
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"saveld.json"});  // no temporaries left
    EXPECT_TRUE(dir.remove("saveld.json"));
    EXPECT_FALSE(dir.remove("saveld.json"));
    EXPECT_FALSE(dir.exists("saveld.json"));
}

TEST(DataDir, OwnerOnlyFilesAreMode0600EvenOverAnOpenFile) {
    TempDir tmp;
    DataDir dir(tmp.path());
    ASSERT_TRUE(dir.write_atomic("user.auth", "old"));
    ::chmod(dir.path_of("user.auth").c_str(), 0644);
    ASSERT_TRUE(dir.write_atomic("user.auth", "refresh-token", true));
    EXPECT_EQ(mode_of(dir.path_of("user.auth")), 0600u);
    EXPECT_EQ(dir.read("user.auth"), "refresh-token");
}

TEST(DataDir, AFailedWriteKeepsTheOldFileWhole) {
    TempDir tmp;
    DataDir dir(tmp.path());
    ASSERT_TRUE(dir.write_atomic("saveld.json", "old scores"));
    {
        // The 4096 bytes cannot fit under 64, so the write breaks off partway. The cap is lifted
        // before the checks below.
        FileSizeCap cap(64);
        EXPECT_FALSE(dir.write_atomic("saveld.json", std::string(4096, 'n')));
    }
    EXPECT_EQ(dir.read("saveld.json"), "old scores");
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"saveld.json"});
}

TEST(DataDir, WritesOffTheCallersThreadLandInOrderAreNotUndoneByARemovalAndOutliveTheDirectory) {
    TempDir tmp;
    {
        DataDir dir(tmp.path());
        for (int i = 1; i <= 50; ++i) EXPECT_TRUE(dir.write_atomic_soon("run.json", std::to_string(i)));
        EXPECT_EQ(dir.read("run.json"), "50") << "a read waits for the write of its file";
        // Leaves writes that may still be queued when the removal comes; the wait below gives a
        // stray one time to land before the check.
        for (int i = 0; i < 50; ++i) dir.write_atomic_soon("run.json", "late");
        EXPECT_TRUE(dir.remove("run.json"));
        dir.wait_for_writes();
        EXPECT_FALSE(dir.exists("run.json")) << "no write still queued brings it back";
        // Nothing waits for this write, so only the destructor at the end of the scope can finish
        // it. The fresh DataDir below then has to find it on disk.
        dir.write_atomic_soon("run.json", "last");
    }
    EXPECT_EQ(DataDir(tmp.path()).read("run.json"), "last") << "pending writes are finished when the directory goes";

    DataDir dir(tmp.path());
    {
        FileSizeCap cap(64);
        EXPECT_TRUE(dir.write_atomic_soon("run.json", std::string(4096, 'n')));
        // The wait must come inside the scope of the cap, or the write might run after the limit
        // is restored and succeed.
        dir.wait_for_writes();
    }
    EXPECT_EQ(dir.read("run.json"), "last") << "the failed write left the old file whole";
    // The true returned above only meant that no earlier failure was known. The failure is
    // reported once, and the next call returns true again.
    EXPECT_FALSE(dir.write_atomic_soon("run.json", "again")) << "the failure is told at the next write";
    EXPECT_TRUE(dir.write_atomic_soon("run.json", "and again"));
    EXPECT_EQ(dir.read("run.json"), "and again");
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"run.json"});
}

TEST(DataDir, RefusesNamesThatLeaveTheDirectory) {
    TempDir tmp;
    DataDir dir(tmp.path() / "data");
    ASSERT_TRUE(dir.write_atomic("ok", "x"));
    // With a real subdirectory in place, "sub/inner" is refused for its name and not because its
    // parent is absent.
    fs::create_directories(tmp.path() / "data" / "sub");
    const char* bad[] = {"", ".", "..", "../escape", "sub/inner", "/etc/passwd", "a\\b", "x..y"};
    for (const char* name : bad) {
        EXPECT_FALSE(DataDir::is_valid_name(name)) << name;
        EXPECT_FALSE(dir.write_atomic(name, "x")) << name;
        EXPECT_FALSE(dir.exists(name)) << name;
        EXPECT_FALSE(dir.read(name)) << name;
        EXPECT_FALSE(dir.remove(name)) << name;
    }
    // The length of 3 matters: as a plain C string this would end at the NUL and be the acceptable
    // name "a".
    EXPECT_FALSE(dir.write_atomic(std::string_view("a\0b", 3), "x"));
    EXPECT_FALSE(fs::exists(tmp.path() / "escape"));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "data" / "sub"));
    EXPECT_TRUE(dir.exists("ok"));
}

TEST(DataDir, AFilesPathIsTheRootJoinedWithItsName) {
    // path_of is joined as text; it must stay what the path type's own join gives.
    for (const char* root : {"", "rel", "/velquor", "/velquor/", "/a/b//", "/"}) {
        // A separator is added only where the root lacks one: "/velquor" and "/velquor/" both give
        // "/velquor/a b", "/a/b//" keeps both its slashes, and an empty root gives the bare name.
        for (const char* name : {"user.auth", ".run.json.tmp", "a b"}) {
            EXPECT_EQ(DataDir(root).path_of(name).native(), (fs::path(root) / name).native()) << root << " + " << name;
        }
    }
}

TEST(DataDir, DefaultRootFollowsXdgDataHome) {
    EnvVar home("HOME", "/home/runner");
    {
        EnvVar xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(DataDir::default_root(), fs::path("/srv/data/velquor"));
    }
    // Unset, empty and relative values each fall back to the path under HOME, which the outer
    // EnvVar holds fixed for the whole test.
    const char* ignored[] = {nullptr, "", "relative/path"};
    for (const char* value : ignored) {
        EnvVar xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(DataDir::default_root(), fs::path("/home/runner/.local/share/velquor"));
    }
}
