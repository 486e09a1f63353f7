/*
 * Reads the steady clock in seconds, unaffected by wall-clock changes.
 */
#include <platform/RealClock.h>

#include <chrono>

namespace platform {

double RealClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
