#pragma once

#include <engine/Clock.h>

namespace platform {

// Monotonic seconds: wall-clock jumps (NTP, the user changing the time) never move timers.
class RealClock : public engine::Clock {
public:
    double now() const override;
};

}  // namespace platform
