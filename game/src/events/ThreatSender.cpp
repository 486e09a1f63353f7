/*
 * Turns the two attack signals of ThreatHandler into inbox warnings: the hacker one names a
 * randomly drawn location, the raid one is fixed text.
 */
#include "game/events/ThreatSender.h"

#include "game/Services.h"
#include "game/content/Fill.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

ThreatSender::ThreatSender(std::string name, MessageTemplate object, SenderSettings settings, const SecurityContent& texts)
    : Sender(std::move(name), std::move(object), std::move(settings)),
      suspicious_locations(texts.suspicious_locations),
      _hacker_warning(texts.hacker_warning),
      _raid_warning(texts.raid_warning) {}

void ThreatSender::warn_of_hackers() {
    auto& svc = services(*this);
    svc.console.print("Send hacker message called in threat.");
    svc.random.randomize();
    // Valid indexes run from 0 to one less than the size; with 4 locations, an index of 4 would
    // also get the fallback below.
    const auto i = static_cast<size_t>(svc.random.trunc_uniform(0, static_cast<double>(suspicious_locations.size())));
    // The content check keeps the list non-empty; an empty one still writes a warning.
    const std::string place = i < suspicious_locations.size() ? suspicious_locations[i] : "somewhere";
    post(fill(_hacker_warning, {{"place", place}}));
}

void ThreatSender::warn_of_raids() {
    services(*this).console.print("Send raid message called in threat.");
    post(_raid_warning);
}

}  // namespace game
