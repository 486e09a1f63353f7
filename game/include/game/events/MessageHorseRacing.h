#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/InboxContent.h"
#include "game/run/HorseRacingBet.h"
#include "game/inbox/BaseMessage.h"

namespace game {

// A race invitation: five horses, a cup set by the tier when it arrived, a countdown and one bet.
class MessageHorseRacing : public BaseMessage, public DayListener, public MoneyUi {
public:
    MessageHorseRacing(const RaceContent& race, const InboxTexts& texts);
    std::string_view type_name() const override { return "MessageHorseRacing"; }

    static constexpr int HORSES = static_cast<int>(RaceContent::HORSES);

    // The cup's smallest bet: a player with less cash cannot bet.
    int64_t smallest_bet() const { return bet_min; }

    // The first five names go on ButtonHorse1 to ButtonHorse5.
    void set_horse_names(const std::vector<std::string>& names);

    // The cup is the tier's when the invitation arrives; betting closes by the run's last day.
    void arrive(Services& svc) override;
    bool hears_the_run() const override { return true; }
    void pass_day(Services& svc) override;
    void show_money(const Global& g) override;
    void next_day() override;
    void update_money_ui() override;
    void update_debt_ui();

    void place_bet();

    // The horses, the cup's tier, the countdown and the bet, as the invitation stands.
    platform::Json save_message() const override;
    bool load_message(const platform::Json& state, bool apply) override;

protected:
    void _build_controls() override;

private:
    const RaceContent& _race;
    const InboxTexts& _texts;
    HorseRacingBet bet;
    bool bet_placed = false;
    int bet_tier = 0;
    int64_t bet_min = 100;
    int64_t bet_max = 1000;
    std::string bet_horse;
    int days_remaining = 7;
    std::string cup_name;  // the cup of the tier the invitation arrived with
    // What the controls show, kept while there are none.
    std::vector<std::string> _horses = std::vector<std::string>(HORSES);
    mutable std::string _text;         // the invitation's own line
    mutable bool _text_due = false;    // it is the days-left line, not written yet: made when shown or kept
    bool _open = true;          // the horse buttons are offered
    int64_t _stake = 100;       // the slider's value
    std::string _betting_text;  // the bet popup's line
    bool _money_shown = false;
    int64_t _cash = 0, _debt = 0;
    engine::Label* horse_message_body = nullptr;     // "HorseMessageBody"
    engine::VBoxContainer* horse_buttons = nullptr;  // "VBoxHorseButtonContainer"
    engine::Label* cash_amount = nullptr;            // "HR_Cash_Amount"
    engine::Label* debt_amount = nullptr;            // "HR_Debt_Amount"
    engine::Popup* bet_popup = nullptr;              // "BetPopup"
    engine::Label* cup_title = nullptr;              // "CupTitle"
    engine::Label* betting_body = nullptr;           // "BettingBody"
    engine::Slider* bet_slider = nullptr;            // "Bet_Slider"
    engine::Button* button_confirm = nullptr;        // "ButtonConfirm"
    engine::Button* button_show_popup = nullptr;     // "ButtonShowPopup"
    engine::Popup* delete_popup = nullptr;           // "DeletePopup"

    // Handlers of the screen's own controls.
    void _on_ButtonHorse_pressed(size_t index);
    void _on_Bet_Slider_value_changed(int64_t value);
    void _on_ButtonConfirm_pressed() { place_bet(); }
    void _on_ButtonCancel_pressed();
    void _on_ButtonShowPopup_pressed();
    void _on_ButtonDeleteMessage_pressed();
    void _on_ButtonClosePopup_pressed();
    void _set_up_cup();
    void _show_days_left();
    const std::string& _line() const;
    void _set_text(std::string text);
    void _set_open(bool open);
    void _set_betting_text(std::string text);
};

}  // namespace game
