#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"

namespace platform {

namespace {

class WebBrowser : public Browser {
public:
    bool open(std::string_view url) override {
        if (!is_browsable_url(url)) return false;
        const std::string copy(url);
        // noopener: the page we open gets no handle back to the game's window.
        return EM_ASM_INT(
                   {
                       window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer');
                       return 1;
                   },
                   copy.c_str()) != 0;
    }
};

}  // namespace

std::unique_ptr<Browser> make_web_browser() { return std::make_unique<WebBrowser>(); }

std::string page_origin() {
    char origin[1024] = {0};
    // Empty off a page (the game run under Node for a replay has no location).
    EM_ASM({ stringToUTF8(typeof self !== 'undefined' && self.location ? String(self.location.origin) : "", $0, $1); }, origin,
           static_cast<int>(sizeof origin));
    return origin;
}

}  // namespace platform
