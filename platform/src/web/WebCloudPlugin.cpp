// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
// The browser has no native cloud plugin; a Google sign-in is handed to the hosting page instead.
#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"

namespace platform {

namespace {

class WebCloudPlugin final : public AbsentCloudPlugin {
public:
    std::string_view os_name() const override { return "HTML5"; }

    bool call_page_function(std::string_view name) override {
        const std::string copy(name);
        // Only a function the page itself defined under that name is called; nothing is evaluated.
        return EM_ASM_INT(
                   {
                       var f = window[UTF8ToString($0)];
                       if (typeof f !== 'function') return 0;
                       try { f(); } catch (e) { console.error(e); }
                       return 1;
                   },
                   copy.c_str()) != 0;
    }

    bool has_page_function(std::string_view name) const override {
        const std::string copy(name);
        return EM_ASM_INT({ return typeof window[UTF8ToString($0)] === 'function' ? 1 : 0; }, copy.c_str()) != 0;
    }
};

}  // namespace

std::unique_ptr<CloudPlugin> make_web_cloud_plugin() { return std::make_unique<WebCloudPlugin>(); }

}  // namespace platform
