/*
 * Moves a hand-driven time forward; without asserts, negative steps are ignored.
 */
#include <platform/VirtualClock.h>

#include <cassert>

namespace platform {

void VirtualClock::advance(double dt) {
    assert(dt >= 0 && "a virtual clock only moves forward");
    if (dt > 0) _now += dt;
}

}  // namespace platform
