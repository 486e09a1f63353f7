/*
 * Stages attacks on the player and settles their outcome. check_for_threat() either raises the
 * chance of an attack or moves a running one on: day 1 sends a warning through ThreatSender, day 2
 * opens this popup with one paid and one free answer. An accepted answer draws a number, applies
 * the win or the loss and ends in out_come(), which clears the attack. Until then the close button
 * is disabled and the back button blocked. An open offer is saved, and resume_offer() shows it
 * again after a load.
 */
#include "game/events/ThreatHandler.h"

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/events/ThreatSender.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/DecimalText.h"
#include "platform/Haptics.h"
#include "platform/Random.h"

namespace game {

using namespace engine;

namespace {

// A paid answer keeps the loss away 99 times in 100, a free one every other time; a hack reaches a
// quarter of the cash, and the phone buzzes when an answer loses.
constexpr double PAID_SAVES = 0.99, FREE_SAVES = 0.5, CASH_AT_RISK = 0.25;
constexpr int LOSS_BUZZ_MS = 500;

std::string real_text(double v) { return platform::general_text(v, 14); }

}  // namespace

ThreatHandler::ThreatHandler(const SecurityContent& content, ThreatSender& warnings)
    : Popup("ThreatPopup"), bribe_amount(content.bribe_amount), _content(content) {
    add_to_group("run_part");
    add<Label>("ThreatTitle", content.popup_title).set_variant("title");
    threat_message = &add<Label>("ThreatMessage");
    auto& buttons = add<VBoxContainer>("ThreatButtons");
    bribe_button = &buttons.add<Button>("BribeButton", content.bribe_caption);
    hide_button = &buttons.add<Button>("HideButton", content.hide_caption);
    hacked_button = &buttons.add<Button>("HackedButton", content.hacked_caption);
    diy_button = &buttons.add<Button>("DIYButton", content.diy_caption);
    close_button = &add<Button>("ThreatCloseButton", content.close_caption);
    security_disclaimer = &add<Label>("SecurityDisclaimer", content.disclaimer);
    security_disclaimer->set_variant("fine_print");

    bribe_button->pressed.connect(*this, [this] { _on_BribeButton_pressed(); });
    hide_button->pressed.connect(*this, [this] { _on_HideButton_pressed(); });
    hacked_button->pressed.connect(*this, [this] { _on_HackedButton_pressed(); });
    diy_button->pressed.connect(*this, [this] { _on_DIYButton_pressed(); });
    close_button->pressed.connect(*this, [this] { _on_CloseButton_pressed(); });
    hacker_message_sent.connect(warnings, [&warnings] { warnings.warn_of_hackers(); });
    raid_message_sent.connect(warnings, [&warnings] { warnings.warn_of_raids(); });
}

void ThreatHandler::check_for_threat() {
    auto& svc = services(*this);
    // Strictly later than attack_after: with 5, day 5 is still quiet and day 6 is the first that
    // can count.
    if (!(svc.global.current_day() > _content.attack_after)) return;
    if (svc.console.wanted()) svc.console.print("The chance of attack is " + real_text(_attack_chance));
    if (!_under_attack) {
        svc.random.randomize();
        // The chance climbs by attack_chance_step after each miss: from 0 with a step of 0.1, the
        // fourth draw is against 0.3. No draw is below 0, so the first check after a reset cannot
        // start an attack.
        if (svc.random.randf() < _attack_chance)
            start_attack(svc.random.trunc_uniform(0, 2) == 0 ? "hacker" : "thug");
        else
            _attack_chance += _content.attack_chance_step;
        return;
    }
    _attack_day += 1;
    svc.console.print("Attack day ");
    _attack_step();
}

// Day 1 is handled at once and check_for_threat() counts on from there, so the popup opens one
// call after the warning.
void ThreatHandler::start_attack(const std::string& type) {
    _under_attack = true;
    _attack_day = 1;
    _attack_type = type;
    _attack_step();
    services(*this).console.print(_attack_type == "hacker" ? "Hacker threat!" : "Thug threat!");
}

void ThreatHandler::_attack_step() {
    auto& svc = services(*this);
    const bool hacker = _attack_type == "hacker";
    if (_attack_day == 1) {
        // No warning on the last day: no delivery would ever show it.
        if (svc.global.current_day() < svc.global.total_days()) {
            if (hacker) {
                hacker_message_sent.emit();
                svc.console.print("Hacker message sent.");
            } else {
                raid_message_sent.emit();
                svc.console.print("Threat message sent.");
            }
        }
    } else if (_attack_day == 2) {
        _open(_attack_type);
    } else if (_attack_day == 3) {
        svc.console.print(hacker ? "Hacker attack over." : "Raid attack over.");
    } else if (hacker) {
        svc.console.print("Nothing happend.");
    }
}

// Counts the event and the threat level once, when the attack reaches day 2. resume_offer() goes
// straight to _show_offer(), so a reload does not count the same threat again.
void ThreatHandler::_open(const std::string& type) {
    services(*this).global.mark_event(RunEvent::Threat);
    _threat_level += 1;
    _show_offer(type);
}

void ThreatHandler::_show_offer(const std::string& type) {
    Front& front = services(*this).front;
    // The free answers hide the disclaimer, so a later offer has to show it again.
    security_disclaimer->show();
    front.connect_back_button(*this, "block_back", [this] { block_back(); });
    close_button->set_disabled(true, _content.close_unanswered);
    if (CityScreen* city = front.city()) city->disable_button_bar();
    check_cash();
    const std::string price = comma_sep(bribe_amount);
    const bool thug = type == "thug";
    bribe_button->set_visible(thug);
    hide_button->set_visible(thug);
    hacked_button->set_visible(!thug);
    diy_button->set_visible(!thug);
    threat_message->set_text(fill(thug ? _content.thug_offer : _content.hacker_offer, {{"price", price}}));
    popup_centered();
}

// Only the paid answers can be disabled, so a free one stays open to a player with no cash.
void ThreatHandler::check_cash() {
    const bool short_of_cash = services(*this).global.cash() < bribe_amount;
    bribe_button->set_disabled(short_of_cash, _content.not_enough_cash);
    hacked_button->set_disabled(short_of_cash, _content.not_enough_cash);
}

// Chooses by _under_attack, so the back button closes the popup only if this is called after
// out_come() has cleared the flag.
void ThreatHandler::connect_back_button() {
    Front& front = services(*this).front;
    if (_under_attack)
        front.connect_back_button(*this, "block_back", [this] { block_back(); });
    else
        front.connect_back_button(*this, "_on_CloseButton_pressed", [this] { _on_CloseButton_pressed(); });
}

void ThreatHandler::block_back() { services(*this).console.print("Respond to threat before coninueing."); }

bool ThreatHandler::_pay_bribe() { return services(*this).global.pay_for_protection(bribe_amount); }

// The result is compared with the share of draws that save: 0.70 is below 0.99 but not below 0.5,
// so it saves a paid answer and fails a free one.
double ThreatHandler::_draw() {
    auto& rng = services(*this).random;
    rng.randomize();
    return rng.randf();
}

// Truncates toward zero: 1,003 in cash puts 250 at risk, and 3 puts 0.
int64_t ThreatHandler::_cash_at_risk() const {
    return static_cast<int64_t>(CASH_AT_RISK * static_cast<double>(services(*this).global.cash()));
}

void ThreatHandler::_lost(const std::string& text) {
    services(*this).haptics.vibrate(LOSS_BUZZ_MS);
    _answered(text);
}

// Puts away all four answers so that one offer gets one answer, then lets out_come() clear the
// attack before the back button is wired again.
void ThreatHandler::_answered(const std::string& text) {
    bribe_button->hide();
    hide_button->hide();
    hacked_button->hide();
    diy_button->hide();
    out_come(text);
    connect_back_button();
    close_button->set_disabled(false);
}

void ThreatHandler::_on_BribeButton_pressed() {
    // Payment comes before the draw, so it is made whether the answer wins or loses. If it is
    // refused, the offer stays open and nothing is drawn.
    if (!_pay_bribe()) return;
    Global& g = services(*this).global;
    if (_draw() < PAID_SAVES)
        _answered(_content.reroute_pro_saved + g.check_saved_drugs() + _content.thanks);
    else
        _lost(_content.one_percent + g.loose_drugs());
}

void ThreatHandler::_on_HideButton_pressed() {
    security_disclaimer->hide();
    if (_draw() < FREE_SAVES)
        _answered(_content.reroute_basic_saved);
    else
        _lost(services(*this).global.loose_drugs());
}

void ThreatHandler::_on_HackedButton_pressed() {
    if (!_pay_bribe()) return;
    // Worked out after the payment, and only once, so the amount in the text is the amount taken.
    const int64_t at_risk = _cash_at_risk();
    const std::string amount = comma_sep(at_risk);
    if (_draw() < PAID_SAVES) {
        _answered(fill(_content.lockdown_pro_saved, {{"amount", amount}}) + _content.thanks);
        return;
    }
    services(*this).global.lose_cash(at_risk);
    _lost(_content.one_percent + fill(_content.lockdown_pro_failed, {{"amount", amount}}));
}

void ThreatHandler::_on_DIYButton_pressed() {
    security_disclaimer->hide();
    if (_draw() < FREE_SAVES) {
        _answered(_content.lockdown_basic_saved);
        return;
    }
    const int64_t loss = _cash_at_risk();
    services(*this).global.lose_cash(loss);
    _lost(fill(_content.lockdown_basic_failed, {{"amount", comma_sep(loss)}}));
}

// Ends the attack: the chance restarts from 0, while _threat_level and _attack_type keep their
// values. The change is noted last, when the fields already hold the finished state.
void ThreatHandler::out_come(const std::string& text) {
    threat_message->set_text(text);
    hide_button->hide();
    bribe_button->hide();
    close_button->set_disabled(false);
    _attack_day = 0;
    _under_attack = false;
    _attack_chance = 0.0;
    services(*this).global.note_run_changed();
}

platform::Json ThreatHandler::save_run() const {
    // An offer counts as open while it awaits an answer, or when it was loaded and resume_offer()
    // has not shown it yet; without the second case a save made in between would lose it. A popup
    // showing an outcome does not count, since out_come() has cleared _under_attack.
    const bool waiting = (visible() && _under_attack && _attack_day == 2) || _offer_to_resume;
    return {{"under_attack", _under_attack}, {"attack_day", _attack_day},   {"attack_type", _attack_type},
            {"attack_chance", _attack_chance}, {"threat_level", _threat_level}, {"offer_open", waiting}};
}

// Checks every field before changing any. A single space is the type when no attack has been
// started in the run, so an open offer with that type, or with no attack running, is refused.
bool ThreatHandler::load_run(const platform::Json& part, bool apply) {
    auto attacked = kept::flag(part, "under_attack"), open = kept::flag(part, "offer_open");
    auto day = kept::integer(part, "attack_day", 0, 1000), level = kept::integer(part, "threat_level", 0, 1000);
    auto type = kept::text(part, "attack_type", 16);
    auto chance = kept::real(part, "attack_chance", 0.0, 1000.0);
    if (!attacked || !open || !day || !level || !type || !chance) return false;
    if (*type != " " && *type != "hacker" && *type != "thug") return false;
    if (*open && (!*attacked || *type == " ")) return false;
    if (!apply) return true;
    _under_attack = *attacked;
    _attack_day = static_cast<int>(*day);
    _attack_type = *type;
    _attack_chance = *chance;
    _threat_level = static_cast<int>(*level);
    _offer_to_resume = *open;
    return true;
}

bool ThreatHandler::resume_offer() {
    if (!_offer_to_resume) return false;
    _offer_to_resume = false;
    _show_offer(_attack_type);
    return true;
}

void ThreatHandler::_on_CloseButton_pressed() {
    CityScreen* city = services(*this).front.city();
    if (city) city->enable_button_bar();
    close_button->set_disabled(true);
    if (city) city->connect_back_button();
    hide();
}

void ThreatHandler::reset_for_new_run() {
    // Drops an offer that was loaded but not yet shown, so that it cannot open in the new run.
    _offer_to_resume = false;
    _threat_level = 0;
    _under_attack = false;
    _attack_day = 0;
    _attack_type = " ";
    _attack_chance = 0.0;
    hide();
}

}  // namespace game
