#pragma once

// Presses and slides as a player does: through the engine's input gate, one event each, refused when a
// finger could not reach the control. Paths are looked up once, outside the timed loops.
#include <string_view>

#include "engine/InputGate.h"
#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/ui/Control.h"

namespace bench {

struct Player {
    explicit Player(engine::SceneTree& t) : tree(t) {}
    engine::SceneTree& tree;

    engine::Node* at(std::string_view path) const { return engine::resolve_path(*tree.root(), path); }
    static bool shown(const engine::Node* n) {
        auto* c = dynamic_cast<const engine::Control*>(n);
        return c && c->is_visible_in_tree();
    }
    bool press(engine::Node* n) const { return engine::InputGate(tree).press(n).accepted(); }
    bool slide(engine::Node* n, double value) const { return engine::InputGate(tree).slide(n, value).accepted(); }
    // From the first screen to the city, skipping the login as a player does.
    void enter_city() const {
        if (shown(at("Login/Buttons/ButtonSkipLogin"))) {
            press(at("Login/Buttons/ButtonSkipLogin"));
            press(at("NoticePopup/CloseButton"));
        }
        press(at("StartMenu/MenuButtons/StartRunButton"));
    }
    // Answers what a day may leave open over the button bar, the top one first: the race result, the
    // lotto result, a threat (with its free answer) and the auto-sell notice.
    void answer_popups() {
        if (!_race) {
            _race = at("HorseRacePopup"), _close_race = at("ButtonCloseRace");
            _lotto = at("LotteryPopup"), _close_lotto = at("LotteryCloseButton");
            _threat = at("ThreatPopup"), _diy = at("DIYButton"), _hide = at("HideButton"), _close_threat = at("ThreatCloseButton");
            _close_auto_sell = at("CloseAutosSellButton");
        }
        if (shown(_race)) press(_close_race);
        if (shown(_lotto)) press(_close_lotto);
        if (shown(_threat)) {
            // Only one pair of answers is shown; the other is refused.
            if (!press(_diy)) press(_hide);
            press(_close_threat);
        }
        if (shown(_close_auto_sell)) press(_close_auto_sell);
    }

private:
    engine::Node *_race = nullptr, *_close_race = nullptr, *_lotto = nullptr, *_close_lotto = nullptr, *_threat = nullptr,
                 *_diy = nullptr, *_hide = nullptr, *_close_threat = nullptr, *_close_auto_sell = nullptr;
};

}  // namespace bench
