/*
 * An inbox message that offers bets on a race, counts down the days to it and closes when a bet is
 * placed or time runs out. Its state lives in plain fields, so it can arrive, pass days, be saved
 * and be loaded before any control exists; _build_controls later draws from those fields, and the
 * setters update both. arrive picks the cup from the reward tier, a horse button opens the bet
 * popup, and place_bet hands the bet to Global. The countdown line is composed only when it is
 * needed.
 */
#include "game/events/MessageHorseRacing.h"

#include <algorithm>

#include "game/Services.h"
#include "game/content/Content.h"
#include "game/content/Fill.h"
#include "game/content/RewardTiers.h"
#include "game/run/Global.h"
#include "game/run/RunSave.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

MessageHorseRacing::MessageHorseRacing(const RaceContent& race, const InboxTexts& texts)
    : BaseMessage("MessageHorseRacing", std::nullopt), _race(race), _texts(texts) {
    add_to_group("horse_message");
    add_to_group("money_ui");
}

// Each control starts from the stored fields, so names, text, stake and open state set earlier
// appear without being set again.
void MessageHorseRacing::_build_controls() {
    horse_message_body = &add<Label>("HorseMessageBody", _line());
    horse_buttons = &add<VBoxContainer>("VBoxHorseButtonContainer");
    for (int i = 0; i < HORSES; ++i) {
        auto& b = horse_buttons->add<Button>("ButtonHorse" + std::to_string(i + 1), _horses[static_cast<size_t>(i)]);
        const auto index = static_cast<size_t>(i);
        b.pressed.connect(*this, [this, index] { _on_ButtonHorse_pressed(index); });
    }
    horse_buttons->set_visible(_open);
    auto& money = add<HBoxContainer>("HRMoneyRow");
    money.add<Label>("HRCashCaption", _race.cash_caption);
    cash_amount = &money.add<Label>("HR_Cash_Amount");
    money.add<Label>("HRDebtCaption", _race.debt_caption);
    debt_amount = &money.add<Label>("HR_Debt_Amount");
    // Until an amount has been received the labels stay blank instead of showing a made-up figure.
    if (_money_shown) {
        cash_amount->set_number(_cash, comma_sep);
        debt_amount->set_number(_debt, comma_sep);
    }
    button_show_popup = &add<Button>("ButtonShowPopup", _texts.show_popup_caption);

    bet_popup = &add<Popup>("BetPopup");
    bet_popup->add<Label>("BettingTitle", _race.betting_title).set_variant("title");
    cup_title = &bet_popup->add<Label>("CupTitle", cup_name);
    betting_body = &bet_popup->add<Label>("BettingBody", _betting_text);
    bet_slider = &bet_popup->add<Slider>("Bet_Slider", bet_min, bet_max, _stake);
    auto& choices = bet_popup->add<HBoxContainer>("BetButtons");
    button_confirm = &choices.add<Button>("ButtonConfirm", _race.confirm_caption);
    auto& cancel = choices.add<Button>("ButtonCancel", _race.cancel_caption);

    delete_popup = &add<Popup>("DeletePopup");
    delete_popup->add<Label>("DeletePopupText", _texts.confirm_delete_text);
    auto& remove = delete_popup->add<Button>("ButtonDeleteMessage", _texts.confirm_delete_caption);
    auto& keep = delete_popup->add<Button>("ButtonClosePopup", _texts.confirm_keep_caption);

    // Connected only after the slider has been built with _stake, so building it cannot run the
    // handler and overwrite the betting text restored above.
    bet_slider->value_changed.connect(*this, [this](int64_t v) { _on_Bet_Slider_value_changed(v); });
    button_confirm->pressed.connect(*this, [this] { _on_ButtonConfirm_pressed(); });
    cancel.pressed.connect(*this, [this] { _on_ButtonCancel_pressed(); });
    button_show_popup->pressed.connect(*this, [this] { _on_ButtonShowPopup_pressed(); });
    remove.pressed.connect(*this, [this] { _on_ButtonDeleteMessage_pressed(); });
    keep.pressed.connect(*this, [this] { _on_ButtonClosePopup_pressed(); });
}

// Names beyond HORSES are ignored, and a shorter list leaves the remaining names as they were.
// Child i is horse i because the container holds nothing but the horse buttons, added in order.
void MessageHorseRacing::set_horse_names(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size() && i < HORSES; ++i) {
        _horses[i] = names[i];
        if (horse_buttons)
            if (auto* b = dynamic_cast<Button*>(horse_buttons->child(i))) b->set_text(names[i]);
    }
}

// Clearing the flag drops a countdown line still waiting to be composed; otherwise _line would
// replace this text with it. The label is set first because the move empties the argument.
void MessageHorseRacing::_set_text(std::string text) {
    _text_due = false;
    if (horse_message_body) horse_message_body->set_text(text);
    _text = std::move(text);
}

void MessageHorseRacing::_set_open(bool open) {
    _open = open;
    if (horse_buttons) horse_buttons->set_visible(open);
}

void MessageHorseRacing::_set_betting_text(std::string text) {
    if (betting_body) betting_body->set_text(text);
    _betting_text = std::move(text);
}

// The countdown is cut to the days left in the run: on day 28 of 30 with 5 days remaining, 33
// exceeds 30, so it becomes 2. The cup is set up before the line and the money are shown, since
// the line names the cup.
void MessageHorseRacing::arrive(Services& svc) {
    BaseMessage::arrive(svc);
    auto& g = svc.global;
    // Betting closes by the last day of the run, so no bet is ever placed on it.
    if (g.current_day() + days_remaining > g.total_days()) days_remaining = std::max(0, g.total_days() - g.current_day());
    bet_tier = g.reward_tier();
    _set_up_cup();
    if (cup_title) cup_title->set_text(cup_name);
    _show_days_left();
    show_money(g);
}

void MessageHorseRacing::_set_up_cup() {
    const auto& cups = _race.cups;
    // A tier without a cup is only logged; the name and limits keep their previous values.
    if (bet_tier >= 0 && static_cast<size_t>(bet_tier) < cups.size()) {
        const RaceCup& cup = cups[static_cast<size_t>(bet_tier)];
        cup_name = cup.name;
        bet_min = cup.min_bet;
        bet_max = cup.max_bet;
    } else {
        _services().console.print("Error: bet_tier out of range.");
    }
    if (bet_slider) {
        // Widen before narrowing so the value never passes through an empty range.
        bet_slider->set_max(bet_max);
        bet_slider->set_min(bet_min);
        bet_slider->set_value(bet_min);
        return;
    }
    // What the slider's change handler would write, had the slider moved.
    const int64_t stake = std::max(bet_min, std::min(bet_max, bet_min));
    // Only a changed stake is passed on: with limits 10 to 100 and a _stake of 0 it becomes 10 and
    // the betting text is rewritten, while a _stake already at 10 changes nothing.
    if (stake != _stake) {
        // Set here because the handler stores the stake only when a slider exists.
        _stake = stake;
        _on_Bet_Slider_value_changed(stake);
    }
}

void MessageHorseRacing::_show_days_left() {
    // Counted down every day: the line is written only for someone who reads it.
    _text_due = true;
    if (horse_message_body) horse_message_body->set_text(_line());
}

// Const for its callers, yet it composes the due line and keeps it, so repeated calls return the
// same stored string until _show_days_left asks for a new one.
const std::string& MessageHorseRacing::_line() const {
    if (_text_due) {
        _text = days_remaining == 1 ? fill(_race.days_left_one, {{"cup", cup_name}})
                                    : fill(_race.days_left, {{"days", std::to_string(days_remaining)}, {"cup", cup_name}});
        _text_due = false;
    }
    return _text;
}

void MessageHorseRacing::next_day() { pass_day(services(*this)); }

// With 2 days left, the first call shows the one-day line, the second brings the count to 0 and
// shows the last chance with the horses still open, and the third closes betting. Later calls
// repeat the closing without further effect. A placed bet ends the countdown, so its confirmation
// text stays.
void MessageHorseRacing::pass_day(Services& svc) {
    svc.console.print("Horse Race next day called.");
    if (bet_placed) return;
    if (days_remaining > 1) {
        days_remaining -= 1;
        _show_days_left();
    } else if (days_remaining == 1) {
        days_remaining = 0;
        _set_text(_race.last_chance);
    } else if (days_remaining == 0) {
        _set_open(false);
        _set_text(_race.closed);
    }
}

void MessageHorseRacing::update_money_ui() { show_money(services(*this).global); }

void MessageHorseRacing::show_money(const Global& g) {
    // The broadcast follows every change of cash or debt, the day's interest included.
    _money_shown = true;
    // Kept even without labels, so that _build_controls can show the amounts later.
    _cash = g.cash();
    _debt = g.debt();
    if (cash_amount) cash_amount->set_number(_cash, comma_sep);
    if (debt_amount) debt_amount->set_number(_debt, comma_sep);
}

void MessageHorseRacing::update_debt_ui() {
    _money_shown = true;
    _debt = services(*this).global.debt();
    if (debt_amount) debt_amount->set_number(_debt, comma_sep);
}

// Runs from a button, so the controls exist and are used without a test.
void MessageHorseRacing::_on_ButtonHorse_pressed(size_t index) {
    auto* b = dynamic_cast<Button*>(horse_buttons->child(index));
    if (!b) return;
    const int64_t cash = services(*this).global.cash();
    // Stored before the slider is touched, because the change handler puts this name into the
    // betting text.
    bet_horse = b->text();
    _set_betting_text(fill(_race.bet_offer, {{"stake", comma_sep(bet_slider->value())}, {"horse", bet_horse}, {"cup", cup_name}}));
    // The upper limit is the smaller of cash and the cup's maximum: with limits 10 to 100 and 60
    // in cash, the slider ends at 60.
    bet_slider->set_max(cash < bet_max ? cash : bet_max);
    bet_slider->set_value(bet_min);
    // Judged after the slider moves: its change handler rewrites the body, and a refusal must stay.
    if (cash < bet_min) {
        bet_slider->hide();
        _set_betting_text(_race.no_cash);
        button_confirm->set_disabled(true, _race.not_enough_cash);
    } else {
        bet_slider->show();
        button_confirm->set_disabled(false);
    }
    bet_popup->popup_centered();
}

void MessageHorseRacing::_on_Bet_Slider_value_changed(int64_t value) {
    // _set_up_cup also calls this without a slider, having stored the stake itself.
    if (bet_slider) _stake = value;
    _set_betting_text(fill(_race.bet_stake, {{"stake", comma_sep(value)}, {"horse", bet_horse}}));
}

void MessageHorseRacing::_on_ButtonCancel_pressed() { bet_popup->hide(); }

void MessageHorseRacing::place_bet() {
    auto& g = services(*this).global;
    bet.set_bet_amount(bet_slider->value());
    bet.set_bet_horse_name(bet_horse);
    bet.set_bet_cup_name(cup_name);
    bet.set_bet_tier(g.reward_tier());
    bet.set_days_until_race(0);
    // If Global refuses the bet, the message stays open, its text is unchanged and the popup
    // remains on screen.
    if (!g.horse_racing_bet_placed(bet)) return;
    // Stops pass_day from counting further, which would replace the confirmation below with a
    // countdown or closing line.
    bet_placed = true;
    _set_open(false);
    _set_text(fill(_race.bet_placed, {{"stake", comma_sep(bet.get_bet_amount())}, {"horse", bet.get_bet_horse_name()}, {"cup", bet.get_bet_cup_name()}}));
    bet_popup->hide();
}

// Goes through _line() rather than reading _text, so a countdown line not yet composed is saved in
// its current form. The cup's name and limits are not stored; load_message derives them from the
// tier.
platform::Json MessageHorseRacing::save_message() const {
    return {{"horses", _horses},    {"tier", bet_tier}, {"days", days_remaining}, {"placed", bet_placed},
            {"horse", bet_horse}, {"open", _open},    {"text", _line()}};
}

// Reads and checks every value before changing anything, so bad state returns false and leaves the
// message as it was. With apply false it is a pure check. The list must hold exactly HORSES names,
// and the days must lie between 0 and 1000.
bool MessageHorseRacing::load_message(const platform::Json& state, bool apply) {
    auto horses = kept::texts(state, "horses", HORSES);
    auto tier = kept::integer(state, "tier", 0, HIGHEST_REWARD_TIER), days = kept::integer(state, "days", 0, 1000);
    auto placed = kept::flag(state, "placed"), open = kept::flag(state, "open");
    auto horse = kept::text(state, "horse", 256), text = kept::text(state, "text");
    if (!horses || horses->size() != HORSES || !tier || !days || !placed || !open || !horse || !text) return false;
    if (!apply) return true;
    set_horse_names(*horses);
    bet_tier = static_cast<int>(*tier);
    // Skipped while the message has neither arrived nor joined a tree, since _set_up_cup may need
    // the services to log a bad tier.
    if (arrived() || tree()) _set_up_cup();
    if (cup_title) cup_title->set_text(cup_name);
    days_remaining = static_cast<int>(*days);
    bet_placed = *placed;
    bet_horse = *horse;
    _set_open(*open);
    // Comes after the cup and the days, and clears any line still due, so the saved text is shown
    // word for word.
    _set_text(*text);
    return true;
}

void MessageHorseRacing::_on_ButtonShowPopup_pressed() { delete_popup->popup_centered(); }

void MessageHorseRacing::_on_ButtonDeleteMessage_pressed() {
    // The bet popup is hidden as well, in case a bet was half made when the message is deleted.
    delete_popup->hide();
    bet_popup->hide();
    delete_message();
    services(*this).global.note_run_changed();
}

void MessageHorseRacing::_on_ButtonClosePopup_pressed() { delete_popup->hide(); }

}  // namespace game
