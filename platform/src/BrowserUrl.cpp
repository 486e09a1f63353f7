#include <platform/Browser.h>

#include <cctype>

namespace platform {

bool is_browsable_url(std::string_view url) {
    // Strict prefix match on the scheme: no leading blanks, no "javascript:" dressed up with case
    // or whitespace tricks can slip past.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto starts_with_ci = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (lower(url[i]) != prefix[i]) return false;
        }
        return true;
    };
    size_t rest = 0;
    if (starts_with_ci("https://"))
        rest = 8;
    else if (starts_with_ci("http://"))
        rest = 7;
    else
        return false;
    // A host must follow; real addresses are percent-encoded, so blanks and control bytes never
    // belong in one.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

}  // namespace platform
