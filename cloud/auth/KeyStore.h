#pragma once
// The server's own secrets live in the data directory, created on first start with owner-only
// permissions; none is built into the program.
#include <filesystem>
#include <functional>
#include <string>

namespace velquor::cloud {

// Creates the folder (mode 0700) if needed; an existing one keeps its mode, and is refused when others
// can write to it.
void prepare_private_dir(const std::filesystem::path& dir);

// The file's bytes; when it does not exist yet, `create()` is written to it first (mode 0600, written
// to a temporary file and renamed so that a crash cannot leave half a key).
std::string load_or_create_secret(const std::filesystem::path& file, const std::function<std::string()>& create);

}  // namespace velquor::cloud
