#include "game/events/ThreatSender.h"

#include "game/Services.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

ThreatSender::ThreatSender(std::string name, MessageTemplate object, SenderSettings settings, std::vector<std::string> locations)
    : Sender(std::move(name), std::move(object), std::move(settings)), suspicious_locations(std::move(locations)) {}

void ThreatSender::warn_of_hackers() {
    auto& svc = services(*this);
    svc.console.print("Send hacker message called in threat.");
    svc.random.randomize();
    const auto i = static_cast<size_t>(svc.random.trunc_uniform(0, static_cast<double>(suspicious_locations.size())));
    // The content check keeps the list non-empty; an empty one still writes a warning.
    const std::string place = i < suspicious_locations.size() ? suspicious_locations[i] : "somewhere";
    post("Alert: Suspicious activity detected. Have you logged in from " + place +
         " recently? Your funds could be at risk. We’ll alert you if a Lockdown is necessary.");
}

void ThreatSender::warn_of_raids() {
    services(*this).console.print("Send raid message called in threat.");
    post(
        "Warning: International raids likely tomorrow. Your product is under threat of interception and seizure. We’ll alert "
        "you if a Reroute is necessary.");
}

}  // namespace game
