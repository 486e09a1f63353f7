#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/InputEvent.h"

namespace engine {

class Node;

// One input the tree took in: a control command the gate accepted, or a key, touch or back event.
// A run log is written from these, so it holds what a player did, not what the screens made of it.
struct InputNote {
    std::string_view cmd;              // the driver's command: press, toggle, type, enter, blur, slide, tab, key, touch, back
    Node* control = nullptr;           // the control of a control command
    double value = 0;                  // slide
    int64_t index = 0;                 // tab
    std::string_view text = {};        // type
    const InputEvent* event = nullptr;  // key, touch, back
};

// Told of every input the tree takes, just before it runs as an event and once the event and its queued
// calls have run. One observer per tree; it must not feed input back in.
struct InputObserver {
    virtual ~InputObserver() = default;
    virtual void input_taken(const InputNote& note) = 0;
    virtual void input_done() = 0;
};

}  // namespace engine
