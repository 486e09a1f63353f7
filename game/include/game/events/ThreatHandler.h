#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/InboxContent.h"
#include "game/run/RunSave.h"

namespace game {
class ThreatSender;
}

namespace game {

// The security threat popup "ThreatPopup" and the controller of attacks: the daily roll, the
// two-day attack, the four responses and their outcomes.
class ThreatHandler : public engine::Popup, public Screen, public RunPart {
public:
    ThreatHandler(const SecurityContent& content, ThreatSender& warnings);
    std::string_view type_name() const override { return "ThreatHandler"; }

    // The attack under way, read by the driver's state view.
    bool under_attack() const { return _under_attack; }
    int attack_day() const { return _attack_day; }
    const std::string& attack_type() const { return _attack_type; }
    double attack_chance() const { return _attack_chance; }
    int threat_level() const { return _threat_level; }

private:
    bool _under_attack = false;
    int _attack_day = 0;             // 1 the warning day, 2 the popup day
    std::string _attack_type = " ";  // "hacker" or "thug" once an attack has started
    double _attack_chance = 0.0;
    int _threat_level = 0;  // popups opened in this run
    const int64_t bribe_amount;  // the price of a paid response

    engine::Label* threat_message = nullptr;       // "ThreatMessage"
    engine::Button* bribe_button = nullptr;        // "BribeButton": Reroute Pro
    engine::Button* hide_button = nullptr;         // "HideButton": ReRoute Basic
    engine::Button* hacked_button = nullptr;       // "HackedButton": Lockdown Pro
    engine::Button* diy_button = nullptr;          // "DIYButton": Lockdown Basic
    engine::Button* close_button = nullptr;        // "ThreatCloseButton"
    engine::Label* security_disclaimer = nullptr;  // "SecurityDisclaimer"

public:
    engine::Signal<> hacker_message_sent;
    engine::Signal<> raid_message_sent;

    void check_for_threat();
    // An attack of `type` ("hacker" or "thug") begins today, as a won roll starts one: its warning goes
    // out now (not on the last day) and its popup opens at the next day's roll.
    void start_attack(const std::string& type);
    // A new run counts its threat popups from none, and starts with no attack: one begun on the last
    // day belongs to the run that ended.
    void reset_for_new_run();
    void check_cash();
    // Until a response is chosen the back action only complains; after it, back closes the popup.
    void connect_back_button() override;
    void block_back();

    // The attack under way, kept with the run. An offer that was waiting for an answer comes back
    // when the city is next in front (resume_offer), not over the start menu.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;
    bool resume_offer();  // true when it opened the offer again


private:
    // Handlers of the screen's own controls.
    void _on_BribeButton_pressed();
    void _on_HideButton_pressed();
    void _on_HackedButton_pressed();
    void _on_DIYButton_pressed();
    void _on_CloseButton_pressed();
    const SecurityContent& _content;  // the game's content outlives every screen
    void _attack_step();
    void _open(const std::string& type);
    void _show_offer(const std::string& type);
    bool _offer_to_resume = false;
    void out_come(const std::string& text);
    // Takes the price of a paid response; false (and nothing taken) when cash does not cover it.
    bool _pay_bribe();
    double _draw();
    int64_t _cash_at_risk() const;  // what a hack reaches
    // The answer's outcome: the answers put away, the text shown and back free again (a loss buzzes first).
    void _answered(const std::string& text);
    void _lost(const std::string& text);
};

}  // namespace game
