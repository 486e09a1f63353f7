#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/InboxContent.h"
#include "game/run/HorseRacingBet.h"

namespace game {

class LotteryPopup;
class ThreatHandler;

// The city screen's race result popup. On top of the day's popups, it takes the back action while open.
class HorseRacePopup : public engine::Popup, public MoneyUi {
public:
    // The popups the same day may have opened beneath it, which take the back action when it closes.
    HorseRacePopup(const RaceContent& race, LotteryPopup& lottery_popup, ThreatHandler& threat_popup);
    std::string_view type_name() const override { return "HorseRacePopup"; }

private:
    engine::Label* winnings_text = nullptr;    // "HRWinningsText"
    engine::Label* winnings_amount = nullptr;  // "HRWinningsAmount"
    engine::Label* cup_name = nullptr;         // "CupName"
    engine::Label* result_message = nullptr;   // "HRResultMessage"
    engine::Label* cash_amount = nullptr;      // "HR_Cash_Amount"
    engine::Button* close_button = nullptr;    // "ButtonCloseRace"

public:
    void show_race_results(const HorseRacingBet& bet);
    void update_money_ui() override;

private:
    // Handlers of the screen's own controls.
    void _on_ButtonCloseRace_pressed();
    const RaceContent& _race;  // the game's content outlives every screen
    engine::NodeRef<LotteryPopup> _lottery_popup;
    engine::NodeRef<ThreatHandler> _threat_popup;
};

}  // namespace game
