// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"

namespace platform {

namespace {

class WebHaptics : public Haptics {
public:
    void vibrate(int milliseconds) override {
        if (milliseconds <= 0) return;
        EM_ASM(
            {
                if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(Math.min($0, 5000));
            },
            milliseconds);
    }
};

}  // namespace

std::unique_ptr<Haptics> make_web_haptics() { return std::make_unique<WebHaptics>(); }

}  // namespace platform
