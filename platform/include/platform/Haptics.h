#pragma once

#include <memory>

namespace platform {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void vibrate(int milliseconds) = 0;
};

// Desktops have nothing to vibrate: does nothing.
std::unique_ptr<Haptics> make_desktop_haptics();

}  // namespace platform
