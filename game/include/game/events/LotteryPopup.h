#pragma once

#include <cstdint>

#include "engine/Ui.h"
#include "game/content/InboxContent.h"

namespace game {
class ThreatHandler;
}

namespace game {

// The city screen's lotto result popup.
class LotteryPopup : public engine::Popup {
public:
    LotteryPopup(const InboxTexts& texts, ThreatHandler& threat_popup);
    std::string_view type_name() const override { return "LotteryPopup"; }

private:
    engine::Label* win_amount = nullptr;     // "LWinAmount"
    engine::Button* close_button = nullptr;  // "LotteryCloseButton"

public:
    void set_win_amount(int64_t winnings);
    void connect_close_button();

private:
    // Handlers of the screen's own controls.
    void _on_LotteryCloseButton_pressed();
    engine::NodeRef<ThreatHandler> _threat_popup;
};

}  // namespace game
