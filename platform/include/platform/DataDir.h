#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The per-user data directory (saved sign-in, local scores). Files are addressed by plain names;
// anything that could reach outside the directory is refused.
class DataDir {
public:
    explicit DataDir(std::filesystem::path root);

    // $XDG_DATA_HOME/velquor, else ~/.local/share/velquor (natively).
    static std::filesystem::path default_root();
    static bool is_valid_name(std::string_view name);

    const std::filesystem::path& root() const { return _root; }
    std::filesystem::path path_of(std::string_view name) const { return _root / std::string(name); }

    bool exists(std::string_view name) const;
    std::optional<std::string> read(std::string_view name) const;

    // Either the old contents or the new ones are on disk afterwards, never a mix, even if the
    // process dies midway: the data goes to a temporary file in the same directory, is synced, and is
    // renamed over the old file. owner_only creates the file with mode 0600 (tokens live there).
    // Creates the directory when it is missing.
    bool write_atomic(std::string_view name, std::string_view contents, bool owner_only = false);

    bool remove(std::string_view name);  // true when a file was removed

private:
    std::filesystem::path _root;
};

}  // namespace platform
