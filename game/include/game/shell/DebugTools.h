#pragma once

#include "engine/InputEvent.h"
#include "engine/Node.h"
#include "game/BuildSettings.h"

namespace game {

// Developer keys on a desktop: N next day, L last day, 1/2/3 add cash, Escape stands in for the
// phone's back button. Only keys no control has taken reach it, and only while they are enabled.
class DebugTools : public engine::Node, public engine::UnhandledInputHandler {
public:
    DebugTools() : Node("DebugTools") {}
    std::string_view type_name() const override { return "DebugTools"; }

    // On in a developer build; tests turn them on to press the keys.
    void set_enabled(bool on) { useDebug = on; }
    bool enabled() const { return useDebug; }

    void next_day();
    void add_money() { _add_cash(1000); }
    void add_more_money() { _add_cash(10000); }
    void add_much_more_money() { _add_cash(100000); }

private:
    // The tree's input pass reaches it through UnhandledInputHandler.
    void _unhandled_input(engine::InputEvent& event) override;

    bool useDebug = build::DEBUG_TOOLS;
    void _add_cash(int64_t amount);
};

}  // namespace game
