#pragma once

#include "engine/InputEvent.h"
#include "engine/Node.h"
#include "engine/Signal.h"

namespace engine {
class Timer;
}

namespace game {

struct Vector2 {
    double x = 0, y = 0;
    bool operator==(const Vector2&) const = default;
};

// Four-way swipes from touch: a quick drag close to an axis. The step it reports points against the
// finger's movement (a drag to the right reports (-1, 0)).
class SwipeDetector : public engine::Node, public engine::InputHandler {
public:
    static constexpr double SWIPE_TIME = 0.5;  // seconds a swipe may take

    SwipeDetector();
    std::string_view type_name() const override { return "SwipeDetector"; }

    // Keeps the limit where it means something: 1.0 accepts only exact axes, 1.5 almost any drag.
    void set_max_diagonal_slope(double slope);
    double max_diagonal_slope() const { return MAX_DIAGONAL_SLOPE; }

private:
    double MAX_DIAGONAL_SLOPE = 1.3;
    Vector2 swipe_start_position;
    engine::Timer* timer = nullptr;  // "SwipeTimer"

public:
    engine::Signal<Vector2> swiped;
    engine::Signal<Vector2> swiped_canceled;

private:
    // The tree's input pass reaches it through InputHandler.
    void _input(engine::InputEvent& event) override;

    // Handlers of the screen's own controls.
    void _on_SwipeTimer_timeout();
};

}  // namespace game
