#pragma once

#include "engine/Ui.h"
#include "game/content/InboxContent.h"

namespace game {

class HorseRacePopup;
class LotteryPopup;
class MessagePanel;
class ThreatHandler;

// The city's events: which senders fill its inbox, the threat, lotto and race popups, and the steps of
// the day sequence that drive them. A part of the city screen: its popups are the city's children.
class CityEvents {
public:
    CityEvents(engine::Control& city, MessagePanel& inbox, const InboxContent& content);

    // The day's events after the delivery: race countdowns, threat roll, lotto and race settlement.
    void run_day();
    // A new run starts with no threat, lotto or race popup open and no attack under way.
    void reset_for_new_run();
    // A kept run's threat that was waiting for its answer is shown again; true when there was one.
    bool resume_offer();

private:
    engine::Control& _city;
    MessagePanel& _inbox;
    ThreatHandler* _threat = nullptr;
    LotteryPopup* _lottery = nullptr;
    HorseRacePopup* _race = nullptr;
};

}  // namespace game
