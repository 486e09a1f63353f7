/*
 * Turns key presses into shortcuts through a run, such as skipping days or adding cash, as long as
 * useDebug is set.
 */
#include "game/shell/DebugTools.h"

#include "game/Services.h"
#include "game/run/Global.h"

namespace game {

void DebugTools::_unhandled_input(engine::InputEvent& event) {
    if (!useDebug || event.kind != engine::InputEvent::Kind::Key || !event.pressed) return;
    auto& g = services(*this).global;
    // Keyboards report letters in either case.
    const std::string& key = event.key;
    if (key == "N" || key == "n") {
        next_day();
    } else if (key == "L" || key == "l") {
        // With 30 days in all, skip_to_day gets 29 and next_day makes the step after it.
        g.skip_to_day(g.total_days() - 1);
        next_day();
    } else if (key == "1") {
        add_money();
    } else if (key == "2") {
        add_more_money();
    } else if (key == "3") {
        add_much_more_money();
    } else if (key == "Escape") {
        services(*this).front.raise_go_back();
    } else {
        // Leaves before handled is set, so other keys stay free for other listeners.
        return;
    }
    event.handled = true;
}

void DebugTools::next_day() { services(*this).global.next_day(); }

void DebugTools::_add_cash(int64_t amount) {
    services(*this).global.add_cash(amount);
}

}  // namespace game
