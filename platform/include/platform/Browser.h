#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Browser {
public:
    virtual ~Browser() = default;
    // Opens an http:// or https:// address; anything else is refused (false) and nothing is run.
    virtual bool open(std::string_view url) = 0;
};

// True for an absolute http or https URL with a host and no spaces or control characters. The web
// pages we open are all of that form; anything else (file:, javascript:, a bare path) is refused.
bool is_browsable_url(std::string_view url);

// The desktop's browser through an opener program (xdg-open), started directly with the URL as its
// one argument: no shell ever sees the address.
std::unique_ptr<Browser> make_system_browser(std::string opener = "xdg-open");

}  // namespace platform
