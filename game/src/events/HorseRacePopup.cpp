/*
 * Shows how a horse race bet ended and gives the back action to whatever lies beneath once it is
 * closed. show_race_results fills the labels from the bet, opens the popup and takes the back
 * action; the close button and the back action share one handler. That handler looks for the
 * lottery popup first and the threat popup second, the reverse of the order in which a day opens
 * them.
 */
#include "game/events/HorseRacePopup.h"

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/events/LotteryPopup.h"
#include "game/events/ThreatHandler.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

namespace {

// The line for a place; a bet with no place reads as the best.
const std::string& result_text(const RaceContent& race, int place) {
    // Places count from 1 and the list from 0, so place 2 reads results[1]. A place beyond the
    // list also falls back to results[0], so the list must hold at least one line.
    return place >= 1 && static_cast<size_t>(place) <= race.results.size() ? race.results[static_cast<size_t>(place) - 1] : race.results[0];
}

}  // namespace

HorseRacePopup::HorseRacePopup(const RaceContent& race, LotteryPopup& lottery_popup, ThreatHandler& threat_popup)
    : Popup("HorseRacePopup"), _race(race), _lottery_popup(&lottery_popup), _threat_popup(&threat_popup) {
    add_to_group("money_ui");
    add<Label>("HRTitle", race.popup_title).set_variant("title");
    cup_name = &add<Label>("CupName");
    result_message = &add<Label>("HRResultMessage");
    auto& won = add<HBoxContainer>("HRWinningsRow");
    winnings_text = &won.add<Label>("HRWinningsText");
    winnings_amount = &won.add<Label>("HRWinningsAmount");
    auto& cash = add<HBoxContainer>("HRCashRow");
    cash.add<Label>("HRCashCaption", race.cash_caption);
    cash_amount = &cash.add<Label>("HR_Cash_Amount");
    close_button = &add<Button>("ButtonCloseRace", race.popup_close);
    close_button->pressed.connect(*this, [this] { _on_ButtonCloseRace_pressed(); });
}

void HorseRacePopup::show_race_results(const HorseRacingBet& bet) {
    winnings_text->set_text(bet.lost() ? _race.lost_caption : _race.won_caption);
    cup_name->set_text(bet.get_bet_cup_name());
    result_message->set_text(
        fill(result_text(_race, bet.get_bet_place()), {{"horse", bet.get_bet_horse_name()}, {"placement", _race.placement(bet.get_bet_place())}}));
    // One label serves both outcomes: a bet of 50 that won nothing shows 50, the stake, next to
    // the caption chosen above.
    winnings_amount->set_text(comma_sep(bet.get_bet_winnings() > 0 ? bet.get_bet_winnings() : bet.get_bet_amount()));
    popup_centered();
    // Connected after opening, so that back closes this popup and not the lottery result that may
    // have opened just before it.
    services(*this).front.connect_back_button(*this, "_on_ButtonCloseRace_pressed", [this] { _on_ButtonCloseRace_pressed(); });
}

void HorseRacePopup::_on_ButtonCloseRace_pressed() {
    hide();
    // The popup is already hidden by now, so without a city only the handing on of the back action
    // is skipped.
    CityScreen* city = services(*this).front.city();
    if (!city) return;
    // Back to what the day opened beneath: the lotto result, an unanswered threat, or the city.
    if (LotteryPopup* lottery = _lottery_popup.get(); lottery && lottery->visible())
        lottery->connect_close_button();
    else if (ThreatHandler* threat = _threat_popup.get(); threat && threat->visible())
        threat->connect_back_button();
    else
        city->connect_back_button();
}

// The cash label is filled only here; show_race_results leaves it alone.
void HorseRacePopup::update_money_ui() { cash_amount->set_number(services(*this).global.cash(), comma_sep); }

}  // namespace game
