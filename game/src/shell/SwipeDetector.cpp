/*
 * Turns a touch press and release into a step along one axis, pointing against the finger's
 * movement. A press stores the start position and starts the timer; a release counts only while
 * that timer runs, and a timeout reports the stored position as canceled instead.
 */
#include "game/shell/SwipeDetector.h"

#include <algorithm>
#include <cmath>

#include "engine/Timer.h"

namespace game {

namespace {
// -1, 0 or 1, as a whole number so that a zero step is never written as -0.
int sign(double v) { return (v > 0) - (v < 0); }
}  // namespace

SwipeDetector::SwipeDetector() : Node("SwipeDetector") {
    timer = &add<engine::Timer>("SwipeTimer", SWIPE_TIME, true);
    timer->timeout.connect(*this, [this] { _on_SwipeTimer_timeout(); });
}

void SwipeDetector::set_max_diagonal_slope(double slope) {
    // std::clamp would let a NaN through, and every comparison with it in _input would then be
    // false.
    if (!std::isfinite(slope)) return;
    MAX_DIAGONAL_SLOPE = std::clamp(slope, 1.0, 1.5);
}

void SwipeDetector::_input(engine::InputEvent& event) {
    if (event.kind != engine::InputEvent::Kind::Touch) return;
    if (event.pressed) {
        swipe_start_position = {event.x, event.y};
        timer->start();
        return;
    }
    if (timer->is_stopped()) return;
    timer->stop();
    double dx = event.x - swipe_start_position.x, dy = event.y - swipe_start_position.y;
    const double length = std::hypot(dx, dy);
    // A release on the starting point skips the division by zero and ends up emitting a zero step.
    if (length > 0) {
        dx /= length;
        dy /= length;
    }
    // For a unit vector this sum runs from 1 on an axis to about 1.414 on the diagonal: a move of
    // (30, 40) gives 0.6 + 0.8 = 1.4.
    if (std::abs(dx) + std::abs(dy) >= MAX_DIAGONAL_SLOPE) return;
    if (std::abs(dx) > std::abs(dy))
        swiped.emit({static_cast<double>(-sign(dx)), 0.0});
    else
        swiped.emit({0.0, static_cast<double>(-sign(dy))});
}

void SwipeDetector::_on_SwipeTimer_timeout() { swiped_canceled.emit(swipe_start_position); }

}  // namespace game
