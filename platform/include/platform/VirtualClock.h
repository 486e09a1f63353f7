#pragma once

#include <engine/Clock.h>

namespace platform {

// A clock that moves only when told: the headless driver and tests step time explicitly.
class VirtualClock : public engine::Clock {
public:
    explicit VirtualClock(double start = 0.0) : _now(start) {}

    double now() const override { return _now; }
    void set(double t) { _now = t; }
    void advance(double dt);  // dt >= 0: timers assume time never runs backwards

private:
    double _now;
};

}  // namespace platform
