/*
 * Runs a timer on the scene tree's clock: start gives the tree a due time, and _expire emits
 * timeout after setting up the next period or ending a one-shot.
 */
#include "engine/Timer.h"

#include "engine/SceneTree.h"

namespace engine {

Timer::Timer(std::string_view name, double wait_time, bool one_shot) : Node(name), _wait_time(wait_time), _one_shot(one_shot) {}

void Timer::_ready() {
    if (_autostart) start();
}

void Timer::start(double seconds) {
    if (seconds > 0) _wait_time = seconds;
    // Outside a tree there is no clock, so only the new wait time is kept.
    if (!tree()) return;
    _running = true;
    _due = tree()->now() + _wait_time;
    tree()->_timer_started(*this, _due);
}

void Timer::stop() {
    if (!_running) return;
    _running = false;
    if (tree()) tree()->_timer_stopped(*this);
}

double Timer::time_left() const {
    if (!_running || !tree()) return 0.0;
    double left = _due - tree()->now();
    return left > 0 ? left : 0.0;
}

void Timer::_exit_tree() { _running = false; }

void Timer::_expire(double due) {
    if (!_running) return;
    if (_one_shot) {
        _running = false;
    } else if (tree()) {
        // Next period counted from when this one was due, so a late tick does not drift the rhythm.
        _due = due + _wait_time;
        tree()->_timer_started(*this, _due);
    }
    // The state is settled before this fires, so a handler can call stop or start and have the
    // last word.
    timeout.emit();
}

}  // namespace engine
