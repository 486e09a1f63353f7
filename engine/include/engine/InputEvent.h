#pragma once

#include <string>

namespace engine {

// Input as plain data. Renderers and the headless driver turn clicks, taps, keys and gestures into these.
struct InputEvent {
    enum class Kind { Key, Touch, Back, Quit };
    Kind kind = Kind::Key;
    std::string key;  // Key: the name printed on the key ("N", "1", "Escape")
    bool pressed = true;
    double x = 0, y = 0;  // Touch: screen coordinates, y grows downward
    bool handled = false;
};

// A node that wants input implements one of these.
struct InputHandler {
    virtual ~InputHandler() = default;
    virtual void _input(InputEvent& event) = 0;
};
struct UnhandledInputHandler {
    virtual ~UnhandledInputHandler() = default;
    virtual void _unhandled_input(InputEvent& event) = 0;
};

}  // namespace engine
