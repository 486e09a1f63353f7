// The POSIX half of DataDir: where the directory is, how its files are read, and how one is replaced atomically.
#include <platform/DataDir.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes on every exit path, including the failing ones.
class Fd {
public:
    explicit Fd(int fd) : _fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return _fd; }
    bool close() {
        if (_fd < 0) return true;
        int rc = ::close(_fd);
        _fd = -1;
        return rc == 0;
    }

private:
    int _fd;
};

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool fsync_retry(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path DataDir::default_root() {
    // XDG says relative values are to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "velquor";
    }
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return home / ".local" / "share" / "velquor";
}

bool DataDir::write_atomic(std::string_view name, std::string_view contents, bool owner_only) {
    if (!is_valid_name(name)) return false;
    std::error_code ec;
    std::filesystem::create_directories(_root, ec);
    if (ec) return false;

    const mode_t mode = owner_only ? 0600 : 0666;  // the umask trims the shared case as usual
    // A hidden temporary beside the target, so that the rename stays within one file system.
    // A stale one left by a crash only makes us pick the next attempt's name.
    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = _root / ("." + std::string(name) + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (raw < 0 && errno != EEXIST) return false;
    }
    if (raw < 0) return false;
    Fd fd(raw);

    bool ok = (!owner_only || ::fchmod(fd.get(), 0600) == 0) && write_all(fd.get(), contents) && fsync_retry(fd.get());
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), path_of(name).c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is only durable once the directory entry is synced.
    Fd dir(::open(_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync_retry(dir.get());
    return true;
}

std::vector<std::string> DataDir::remove_stale_temporaries() {
    // write_atomic's names: "." + target + ".tmp." + pid + "." + attempt.
    std::vector<std::string> removed;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(_root, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 2 || name[0] != '.') continue;
        const size_t tmp = name.rfind(".tmp.");
        if (tmp == std::string::npos || tmp == 0) continue;
        const std::string rest = name.substr(tmp + 5);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0) continue;
        const std::string pid_text = rest.substr(0, dot);
        if (pid_text.find_first_not_of("0123456789") != std::string::npos || pid_text.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
        // Ours, or a process still alive, may be writing it right now.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        if (std::filesystem::remove(it->path(), rm)) removed.push_back(name);
    }
    return removed;
}

bool DataDir::exists(std::string_view name) const {
    if (!is_valid_name(name)) return false;
    _settle(name);
    std::error_code ec;
    return std::filesystem::is_regular_file(path_of(name), ec);
}

ReadFile::~ReadFile() {
    if (_file) std::fclose(_file);
}

std::ptrdiff_t ReadFile::read(char* buffer, size_t size) {
    const size_t got = std::fread(buffer, 1, size, _file);
    if (got == 0 && std::ferror(_file)) return -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::optional<ReadFile> DataDir::open(std::string_view name) const {
    if (!exists(name)) return std::nullopt;
    std::FILE* f = std::fopen(path_of(name).c_str(), "rb");
    if (!f) return std::nullopt;
    return ReadFile(f);
}

std::optional<std::string> DataDir::read(std::string_view name) const {
    auto file = open(name);
    if (!file) return std::nullopt;
    std::string contents;
    char buffer[16 * 1024];
    for (;;) {
        const std::ptrdiff_t got = file->read(buffer, sizeof buffer);
        if (got < 0) return std::nullopt;
        if (got == 0) return contents;
        contents.append(buffer, static_cast<size_t>(got));
    }
}

DataDir::Move DataDir::_move_unless_taken(std::string_view from, std::string_view to) {
    // Any entry counts as taken (a folder, a link), and so does one that cannot be looked at.
    std::error_code ec;
    if (std::filesystem::exists(path_of(to), ec) || ec) return Move::Taken;
    std::filesystem::rename(path_of(from), path_of(to), ec);
    return ec ? Move::Failed : Move::Moved;
}

}  // namespace platform
