#include "game/events/MessageHorseRacing.h"

#include <algorithm>

#include "game/Services.h"
#include "game/content/Content.h"
#include "game/content/Fill.h"
#include "game/run/Global.h"
#include "game/run/RunSave.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

namespace {

const RaceContent& race_texts(const Node& message) { return services(message).content.inbox.race; }

}  // namespace

MessageHorseRacing::MessageHorseRacing(const RaceContent& race, const InboxTexts& texts) : BaseMessage("MessageHorseRacing", std::nullopt) {
    add_to_group("horse_message");
    add_to_group("money_ui");
    horse_message_body = &add<Label>("HorseMessageBody");
    horse_buttons = &add<VBoxContainer>("VBoxHorseButtonContainer");
    for (int i = 0; i < HORSES; ++i) {
        auto& b = horse_buttons->add<Button>("ButtonHorse" + std::to_string(i + 1));
        const auto index = static_cast<size_t>(i);
        b.pressed.connect(*this, [this, index] { _on_ButtonHorse_pressed(index); });
    }
    auto& money = add<HBoxContainer>("HRMoneyRow");
    money.add<Label>("HRCashCaption", race.cash_caption);
    cash_amount = &money.add<Label>("HR_Cash_Amount");
    money.add<Label>("HRDebtCaption", race.debt_caption);
    debt_amount = &money.add<Label>("HR_Debt_Amount");
    button_show_popup = &add<Button>("ButtonShowPopup", texts.show_popup_caption);

    bet_popup = &add<Popup>("BetPopup");
    bet_popup->add<Label>("BettingTitle", race.betting_title).set_variant("title");
    cup_title = &bet_popup->add<Label>("CupTitle");
    betting_body = &bet_popup->add<Label>("BettingBody");
    bet_slider = &bet_popup->add<Slider>("Bet_Slider", bet_min, bet_max, bet_min);
    auto& choices = bet_popup->add<HBoxContainer>("BetButtons");
    button_confirm = &choices.add<Button>("ButtonConfirm", race.confirm_caption);
    auto& cancel = choices.add<Button>("ButtonCancel", race.cancel_caption);

    delete_popup = &add<Popup>("DeletePopup");
    delete_popup->add<Label>("DeletePopupText", texts.confirm_delete_text);
    auto& remove = delete_popup->add<Button>("ButtonDeleteMessage", texts.confirm_delete_caption);
    auto& keep = delete_popup->add<Button>("ButtonClosePopup", texts.confirm_keep_caption);

    bet_slider->value_changed.connect(*this, [this](int64_t v) { _on_Bet_Slider_value_changed(v); });
    button_confirm->pressed.connect(*this, [this] { _on_ButtonConfirm_pressed(); });
    cancel.pressed.connect(*this, [this] { _on_ButtonCancel_pressed(); });
    button_show_popup->pressed.connect(*this, [this] { _on_ButtonShowPopup_pressed(); });
    remove.pressed.connect(*this, [this] { _on_ButtonDeleteMessage_pressed(); });
    keep.pressed.connect(*this, [this] { _on_ButtonClosePopup_pressed(); });
}

void MessageHorseRacing::set_horse_names(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size() && i < HORSES; ++i)
        if (auto* b = dynamic_cast<Button*>(horse_buttons->child(i))) b->set_text(names[i]);
}

void MessageHorseRacing::_ready() {
    auto& g = services(*this).global;
    // Betting closes by the last day of the run, so no bet is ever placed on it.
    if (g.current_day() + days_remaining > g.total_days()) days_remaining = std::max(0, g.total_days() - g.current_day());
    bet_tier = g.reward_tier();
    _set_up_cup();
    cup_title->set_text(cup_name);
    _show_days_left();
    update_money_ui();
    update_debt_ui();
}

void MessageHorseRacing::_set_up_cup() {
    const auto& cups = race_texts(*this).cups;
    if (bet_tier >= 0 && static_cast<size_t>(bet_tier) < cups.size()) {
        const RaceCup& cup = cups[static_cast<size_t>(bet_tier)];
        cup_name = cup.name;
        bet_min = cup.min_bet;
        bet_max = cup.max_bet;
    } else {
        services(*this).console.print("Error: bet_tier out of range.");
    }
    // Widen before narrowing so the value never passes through an empty range.
    bet_slider->set_max(bet_max);
    bet_slider->set_min(bet_min);
    bet_slider->set_value(bet_min);
}

void MessageHorseRacing::_show_days_left() {
    const RaceContent& t = race_texts(*this);
    horse_message_body->set_text(days_remaining == 1 ? fill(t.days_left_one, {{"cup", cup_name}})
                                                     : fill(t.days_left, {{"days", std::to_string(days_remaining)}, {"cup", cup_name}}));
}

void MessageHorseRacing::next_day() {
    services(*this).console.print("Horse Race next day called.");
    if (bet_placed) return;
    if (days_remaining > 1) {
        days_remaining -= 1;
        _show_days_left();
    } else if (days_remaining == 1) {
        days_remaining = 0;
        horse_message_body->set_text(race_texts(*this).last_chance);
    } else if (days_remaining == 0) {
        horse_buttons->hide();
        horse_message_body->set_text(race_texts(*this).closed);
    }
}

void MessageHorseRacing::update_money_ui() {
    // The broadcast follows every change of cash or debt, the day's interest included.
    cash_amount->set_number(services(*this).global.cash(), comma_sep);
    update_debt_ui();
}

void MessageHorseRacing::update_debt_ui() { debt_amount->set_number(services(*this).global.debt(), comma_sep); }

void MessageHorseRacing::_on_ButtonHorse_pressed(size_t index) {
    auto* b = dynamic_cast<Button*>(horse_buttons->child(index));
    if (!b) return;
    const int64_t cash = services(*this).global.cash();
    bet_horse = b->text();
    betting_body->set_text(fill(race_texts(*this).bet_offer, {{"stake", comma_sep(bet_slider->value())}, {"horse", bet_horse}, {"cup", cup_name}}));
    bet_slider->set_max(cash < bet_max ? cash : bet_max);
    bet_slider->set_value(bet_min);
    // Judged after the slider moves: its change handler rewrites the body, and a refusal must stay.
    if (cash < bet_min) {
        bet_slider->hide();
        betting_body->set_text(race_texts(*this).no_cash);
        button_confirm->set_disabled(true, race_texts(*this).not_enough_cash);
    } else {
        bet_slider->show();
        button_confirm->set_disabled(false);
    }
    bet_popup->popup_centered();
}

void MessageHorseRacing::_on_Bet_Slider_value_changed(int64_t value) {
    betting_body->set_text(fill(race_texts(*this).bet_stake, {{"stake", comma_sep(value)}, {"horse", bet_horse}}));
}

void MessageHorseRacing::_on_ButtonCancel_pressed() { bet_popup->hide(); }

void MessageHorseRacing::place_bet() {
    auto& g = services(*this).global;
    bet.set_bet_amount(bet_slider->value());
    bet.set_bet_horse_name(bet_horse);
    bet.set_bet_cup_name(cup_name);
    bet.set_bet_tier(g.reward_tier());
    bet.set_days_until_race(0);
    if (!g.horse_racing_bet_placed(bet)) return;
    bet_placed = true;
    horse_buttons->hide();
    horse_message_body->set_text(fill(race_texts(*this).bet_placed,
                                      {{"stake", comma_sep(bet.get_bet_amount())}, {"horse", bet.get_bet_horse_name()}, {"cup", bet.get_bet_cup_name()}}));
    bet_popup->hide();
}

platform::Json MessageHorseRacing::save_message() const {
    platform::Json horses = platform::Json::array();
    for (const auto& child : horse_buttons->children())
        if (auto* b = dynamic_cast<const Button*>(child.get())) horses.push_back(b->text());
    return {{"horses", std::move(horses)},
            {"tier", bet_tier},
            {"days", days_remaining},
            {"placed", bet_placed},
            {"horse", bet_horse},
            {"open", horse_buttons->visible()},
            {"text", horse_message_body->text()}};
}

bool MessageHorseRacing::load_message(const platform::Json& state, bool apply) {
    auto horses = kept::texts(state, "horses", HORSES);
    auto tier = kept::integer(state, "tier", 0, 2), days = kept::integer(state, "days", 0, 1000);
    auto placed = kept::flag(state, "placed"), open = kept::flag(state, "open");
    auto horse = kept::text(state, "horse", 256), text = kept::text(state, "text");
    if (!horses || horses->size() != HORSES || !tier || !days || !placed || !open || !horse || !text) return false;
    if (!apply) return true;
    set_horse_names(*horses);
    bet_tier = static_cast<int>(*tier);
    if (tree()) _set_up_cup();
    cup_title->set_text(cup_name);
    days_remaining = static_cast<int>(*days);
    bet_placed = *placed;
    bet_horse = *horse;
    horse_buttons->set_visible(*open);
    horse_message_body->set_text(*text);
    return true;
}

void MessageHorseRacing::_on_ButtonShowPopup_pressed() { delete_popup->popup_centered(); }

void MessageHorseRacing::_on_ButtonDeleteMessage_pressed() {
    delete_popup->hide();
    bet_popup->hide();
    delete_message();
    services(*this).global.note_run_changed();
}

void MessageHorseRacing::_on_ButtonClosePopup_pressed() { delete_popup->hide(); }

}  // namespace game
