#include "game/events/LotteryPopup.h"

#include "game/Services.h"
#include "game/events/ThreatHandler.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

LotteryPopup::LotteryPopup(const InboxTexts& texts, ThreatHandler& threat_popup) : Popup("LotteryPopup"), _threat_popup(&threat_popup) {
    add<Label>("LotteryTitle", texts.lottery_popup_title).set_variant("title");
    auto& row = add<HBoxContainer>("LotteryWinRow");
    row.add<Label>("LotteryText", texts.lottery_popup_text);
    win_amount = &row.add<Label>("LWinAmount", "0");
    close_button = &add<Button>("LotteryCloseButton", texts.lottery_popup_close);
    close_button->pressed.connect(*this, [this] { _on_LotteryCloseButton_pressed(); });
}

void LotteryPopup::set_win_amount(int64_t winnings) { win_amount->set_text(comma_sep(winnings)); }

void LotteryPopup::connect_close_button() {
    services(*this).front.connect_back_button(*this, "_on_LotteryCloseButton_pressed", [this] { _on_LotteryCloseButton_pressed(); });
}

void LotteryPopup::_on_LotteryCloseButton_pressed() {
    hide();
    CityScreen* city = services(*this).front.city();
    if (!city) return;
    // A threat popup opened the same day still waits beneath: the back action goes back to it, not to
    // the city, so that back cannot walk away from an unanswered threat.
    if (ThreatHandler* threat = _threat_popup.get(); threat && threat->visible())
        threat->connect_back_button();
    else
        city->connect_back_button();
}

}  // namespace game
