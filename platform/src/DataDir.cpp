#include <platform/DataDir.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"
#endif

#include <system_error>
#include <utility>

namespace platform {

DataDir::DataDir(std::filesystem::path root) : _root(std::move(root)) {}

bool DataDir::is_valid_name(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

bool DataDir::exists(std::string_view name) const {
    if (!is_valid_name(name)) return false;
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

bool DataDir::remove(std::string_view name) {
    if (!is_valid_name(name)) return false;
    std::error_code ec;
    const bool removed = std::filesystem::remove(path_of(name), ec);
#ifdef __EMSCRIPTEN__
    if (removed) forget_in_web_data_dir(name);
#endif
    return removed;
}

std::optional<std::string> DataDir::set_aside(std::string_view name, std::string_view suffix) {
    if (!exists(name)) return std::nullopt;
    const std::string base = std::string(name) + std::string(suffix);
    for (int n = 1; n <= 1000; ++n) {
        const std::string target = n == 1 ? base : base + "." + std::to_string(n);
        if (!is_valid_name(target)) return std::nullopt;
        std::error_code ec;
        if (std::filesystem::exists(path_of(target), ec) || ec) continue;
        std::filesystem::rename(path_of(name), path_of(target), ec);
        if (ec) return std::nullopt;
#ifdef __EMSCRIPTEN__
        sync_web_data_dir();
#endif
        return target;
    }
    return std::nullopt;
}

}  // namespace platform
