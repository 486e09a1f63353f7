#pragma once

namespace engine {

// The time source of a scene tree, in seconds. Timers fire against it; a real clock follows the
// wall, a virtual clock moves only when told (tests and the headless driver).
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

}  // namespace engine
