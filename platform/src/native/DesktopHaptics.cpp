/*
 * Gives callers a non-null Haptics whose vibrate does nothing, whatever value it is passed.
 */
#include <platform/Haptics.h>

namespace platform {

namespace {

class DesktopHaptics : public Haptics {
public:
    void vibrate(int) override {}
};

}  // namespace

std::unique_ptr<Haptics> make_desktop_haptics() { return std::make_unique<DesktopHaptics>(); }

}  // namespace platform
