/*
 * Runs an inbox offer to buy one lottery ticket in one of three sizes. arrive() fixes the ticket
 * tier and judges the offer against cash and the calendar; the controls may be built later, so
 * results are stored in fields and drawn only once the buttons exist. A purchase, or a spent flag
 * read from a save, ends in hide_buttons(), which closes the offer for good. Only the tier and the
 * spent flag are saved; affordability is worked out again.
 */
#include "game/events/MessageLottery.h"

#include "game/Services.h"
#include "game/content/Content.h"
#include "game/content/Fill.h"
#include "game/content/RewardTiers.h"
#include "game/run/Global.h"
#include "game/run/RunSave.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

MessageLottery::MessageLottery(const InboxTexts& texts, const LottoContent& lotto)
    : BaseMessage("MessageLottery", std::nullopt), _texts(texts), _lotto(lotto) {
    add_to_group("lottery_message");
}

void MessageLottery::_build_controls() {
    _buttons = &add<HBoxContainer>("LottoButtons");
    button_small = &_buttons->add<Button>("ButtonSmall");
    button_medium = &_buttons->add<Button>("ButtonMedium");
    button_large = &_buttons->add<Button>("ButtonLarge");
    closed_reason = &add<Label>("LottoClosedReason", _texts.lottery_closed);
    closed_reason->hide();
    button_show_popup = &add<Button>("ButtonShowPopup", _texts.show_popup_caption);
    lotto_popup = &add<Popup>("LottoPopup");
    lotto_popup->add<Label>("LottoPopupText", _texts.confirm_delete_text);
    auto& remove = lotto_popup->add<Button>("BtnDeleteLottoMessage", _texts.confirm_delete_caption);
    auto& keep = lotto_popup->add<Button>("BtnCloseLottoPopup", _texts.confirm_keep_caption);

    button_small->pressed.connect(*this, [this] { _on_ButtonSmall_pressed(); });
    button_medium->pressed.connect(*this, [this] { _on_ButtonMedium_pressed(); });
    button_large->pressed.connect(*this, [this] { _on_ButtonLarge_pressed(); });
    button_show_popup->pressed.connect(*this, [this] { _on_ButtonShowPopup_pressed(); });
    remove.pressed.connect(*this, [this] { _on_BtnDeleteLottoMessage_pressed(); });
    keep.pressed.connect(*this, [this] { _on_BtnCloseLottoPopup_pressed(); });
    // An offer that never arrived shows blank captions, as a new offer does.
    if (!arrived() && !_spent) return;
    _draw_captions();
    if (arrived()) _draw_buttons();
    // hide_buttons() may have run before the buttons existed and then only set the flag, so the
    // hiding is done here.
    if (_spent) hide_buttons();
}

void MessageLottery::arrive(Services& svc) {
    BaseMessage::arrive(svc);
    ticket_tier = svc.global.reward_tier();
    _draw_captions();
    _judge(svc);
}

void MessageLottery::update_buttons() { _judge(_services()); }

void MessageLottery::_judge(const Services& svc) {
    const Global& g = svc.global;
    const int64_t cash = g.cash();
    // A ticket is drawn at a later day change; on the last day none comes, so none is sold.
    _last_day = g.current_day() >= g.total_days();
    // Cash equal to the price is enough: with 500 in hand a 500 ticket stays on sale and a 501 one
    // does not. Sizes count from 1, the array from 0.
    for (int size = 1; size <= LottoContent::TICKET_SIZES; ++size) _short[size - 1] = cash < _lotto.ticket(ticket_tier, size).price;
    _draw_buttons();
}

void MessageLottery::_draw_captions() {
    // button_small stands for all the built controls; before the build only the fields change.
    if (!button_small) return;
    button_small->set_text(_lotto.ticket(ticket_tier, 1).caption);
    button_medium->set_text(_lotto.ticket(ticket_tier, 2).caption);
    button_large->set_text(_lotto.ticket(ticket_tier, 3).caption);
}

void MessageLottery::_draw_buttons() {
    if (!button_small) return;
    // On the last day the closed notice says why; otherwise it is the ticket's price.
    const std::string& no_cash = _last_day ? std::string{} : _texts.not_enough_cash;
    button_small->set_disabled(_last_day || _short[0], no_cash);
    button_medium->set_disabled(_last_day || _short[1], no_cash);
    button_large->set_disabled(_last_day || _short[2], no_cash);
    // Tied to the button so that a later update_buttons() cannot bring the notice back on a spent
    // offer.
    closed_reason->set_visible(_last_day && button_small->visible());
}

platform::Json MessageLottery::save_message() const { return {{"tier", ticket_tier}, {"spent", _spent}}; }

// Checks both fields before changing anything; with apply false it stops there, which lets the
// inbox test a whole save first.
bool MessageLottery::load_message(const platform::Json& state, bool apply) {
    auto tier = kept::integer(state, "tier", 0, HIGHEST_REWARD_TIER);
    auto spent = kept::flag(state, "spent");
    if (!tier || !spent) return false;
    if (!apply) return true;
    ticket_tier = static_cast<int>(*tier);
    _draw_captions();
    // An unspent offer still waiting for delivery has neither arrived nor joined the tree, so it
    // has no services to be judged with; arrive() judges it later.
    if (*spent)
        hide_buttons();
    else if (arrived() || tree())
        update_buttons();
    return true;
}

void MessageLottery::hide_buttons() {
    _spent = true;
    if (!button_small) return;
    button_small->hide();
    button_medium->hide();
    button_large->hide();
    closed_reason->hide();
}

void MessageLottery::_buy(int size) {
    const int64_t price = _lotto.ticket(ticket_tier, size).price;
    ticket.set_ticket_size(size);
    ticket.set_ticket_tier(ticket_tier);
    ticket.set_ticket_price(price);
    set_body(fill(_texts.lottery_purchased, {{"lotto", _lotto.tier(ticket_tier).name}, {"price", comma_sep(price)}}));
    // The ticket must carry its size, tier and price by now, as this call hands it over.
    services(*this).global.lottery_ticket_purchased(ticket);
    // Spent whatever the outcome: one offer, at most one ticket.
    hide_buttons();
}

void MessageLottery::_on_ButtonShowPopup_pressed() { lotto_popup->popup_centered(); }

void MessageLottery::_on_BtnCloseLottoPopup_pressed() { lotto_popup->hide(); }

void MessageLottery::_on_BtnDeleteLottoMessage_pressed() {
    lotto_popup->hide();
    // This hides the message, which drops it from MessagePanel::save_run(), so the change is noted
    // only afterwards.
    delete_message();
    services(*this).global.note_run_changed();
}

}  // namespace game
