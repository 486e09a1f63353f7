#pragma once

#include <string>
#include <vector>

#include "game/inbox/Sender.h"

namespace game {

// The security firm's sender: writes the warning on the first day of an attack.
class ThreatSender : public Sender {
public:
    ThreatSender(std::string name, MessageTemplate message_object, SenderSettings settings, const SecurityContent& texts);
    std::string_view type_name() const override { return "ThreatSender"; }

private:
    const std::vector<std::string> suspicious_locations;
    std::string _hacker_warning, _raid_warning;

public:

    // The warning the day before an attack, queued for the next delivery.
    void warn_of_hackers();
    void warn_of_raids();
};

}  // namespace game
