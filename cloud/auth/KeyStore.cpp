/*
 * Prepares a folder for secrets and loads a secret from a file, making it on first use. Both
 * functions check the permission bits of what they find and throw std::runtime_error, with the
 * path in the message, when they cannot go on.
 */
#include "cloud/auth/KeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace velquor::cloud {

namespace fs = std::filesystem;

void prepare_private_dir(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        // Only a missing folder is created; another failure, such as a denied path, is reported as
        // it is.
        if (errno != ENOENT) throw std::runtime_error("cannot open " + dir.string() + ": " + std::strerror(errno));
        std::error_code ec;
        if (!dir.parent_path().empty()) fs::create_directories(dir.parent_path(), ec);
        // EEXIST means someone else made the folder since the first look. The second stat then
        // fetches its real mode for the checks below.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + dir.string() + ": " + std::strerror(errno));
        if (::stat(dir.c_str(), &st) != 0) throw std::runtime_error("cannot open " + dir.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(dir.string() + " is not a folder");
    // A folder made by someone else keeps its mode; one that others may write to cannot hold secrets.
    if ((st.st_mode & 022) != 0)
        throw std::runtime_error(dir.string() + " can be written by other users; use a folder of your own (chmod 700 it)");
}

std::string load_or_create_secret(const fs::path& file, const std::function<std::string()>& create) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        // The mask covers all rights of group and others: 0600 and 0400 pass, 0640 is refused.
        if ((st.st_mode & 077) != 0) throw std::runtime_error(file.string() + " can be read by other users; chmod 600 it");
        std::ifstream in(file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
        return data;
    }
    std::string data = create();
    auto tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    // A short write counts as a failure. The fsync comes before the rename, so the final name does
    // not appear before its bytes are on disk.
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
    return data;
}

}  // namespace velquor::cloud
