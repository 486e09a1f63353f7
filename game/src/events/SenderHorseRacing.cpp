/*
 * Counts down days and sends a horse racing invitation when the count runs out, first after a
 * random wait, then at the fixed frequency. The invitation leaves through the send_message signal
 * rather than the result of pass_day(); MessagePanel::listen_to() ties that signal to the inbox
 * queue. The shuffled horse order belongs to the run, so it is saved with the base sender's state.
 */
#include "game/events/SenderHorseRacing.h"

#include <algorithm>

#include "game/Services.h"
#include "game/events/MessageHorseRacing.h"
#include "platform/Random.h"

namespace game {

namespace {
SenderSettings settings_of(const RaceContent& c) {
    SenderSettings s;
    s.message_title = c.message_title;
    s.messages_text = c.messages_text;
    s.auto_send = c.auto_send;
    return s;
}
}  // namespace

SenderHorseRacing::SenderHorseRacing(MessageTemplate object, const RaceContent& content)
    : Sender("SenderHorseRacing", std::move(object), settings_of(content)),
      frequency(content.frequency),
      delay(content.delay),
      horse_names(content.horse_names) {}

void SenderHorseRacing::restart_schedule() {
    auto& rng = services(*this).random;
    rng.randomize();
    _set_countdown(static_cast<int>(rng.trunc_uniform(1, delay)));
}

std::vector<std::unique_ptr<BaseMessage>> SenderHorseRacing::pass_day() {
    if (_day_passed()) {
        send_invitation();
        _set_countdown(frequency);
    }
    return {};
}

platform::Json SenderHorseRacing::save_run() const {
    platform::Json part = Sender::save_run();
    part["horses"] = horse_names;
    return part;
}

bool SenderHorseRacing::load_run(const platform::Json& part, bool apply) {
    auto horses = kept::texts(part, "horses", horse_names.size());
    // The same horses in some order: the names are the game's, only their order is the run's.
    if (!horses || horses->size() != horse_names.size()) return false;
    auto sorted = *horses, ours = horse_names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(ours.begin(), ours.end());
    // Sorted lists compare repeats as well as names, so A, A, B does not pass for A, B, B. The
    // base part is tried without applying, so a refusal leaves everything unchanged.
    if (sorted != ours || !Sender::load_run(part, false)) return false;
    if (apply) {
        Sender::load_run(part, true);
        horse_names = std::move(*horses);
    }
    return true;
}

void SenderHorseRacing::send_invitation() {
    auto message = _build(messages_text.empty() ? std::string{} : messages_text.front());
    // Shuffles the member itself, so the order sent is also the order save_run() stores.
    services(*this).random.shuffle(horse_names);
    if (auto* invitation = dynamic_cast<MessageHorseRacing*>(message.get())) invitation->set_horse_names(horse_names);
    // Passed by reference so that a listener can take ownership.
    send_message.emit(message);
}

}  // namespace game
