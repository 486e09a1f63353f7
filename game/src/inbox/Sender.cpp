/*
 * Turns passing days into batches of inbox messages: pass_day counts down and, when the wait is
 * over, builds a random number of messages from messages_text and draws the next wait. The
 * countdown _days_until_send is shared by restart_schedule, send_at_next_day, load_run and
 * pass_day. post builds one message and emits it at once, leaving the countdown alone.
 */
#include "game/inbox/Sender.h"

#include "game/Services.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

Sender::Sender(std::string name, MessageTemplate object, SenderSettings s)
    : Node(std::move(name)),
      message_object(std::move(object)),
      message_title(std::move(s.message_title)),
      messages_text(std::move(s.messages_text)),
      frequency_min(s.frequency_min),
      frequency_max(s.frequency_max),
      quantity_min(s.quantity_min),
      quantity_max(s.quantity_max),
      delay_max(s.delay_max),
      delay_start(s.delay_start),
      auto_send(s.auto_send) {
    if (s.in_sender_group) add_to_group("sender");
    add_to_group("inbox_schedule");
    add_to_group("run_part");
}

platform::Json Sender::save_run() const { return {{"days", _days_until_send}}; }

// With apply false the part is only checked and the countdown stays as it was.
bool Sender::load_run(const platform::Json& part, bool apply) {
    auto days = kept::integer(part, "days", -1000, 1000);
    if (!days) return false;
    if (apply) _days_until_send = static_cast<int>(*days);
    return true;
}

void Sender::restart_schedule() {
    auto& svc = services(*this);
    svc.console.print("Sender ready.");
    svc.random.randomize();
    _days_until_send = static_cast<int>(svc.random.trunc_uniform(1, delay_start ? delay_max : frequency_max));
}

void Sender::send_at_next_day() {
    _days_until_send = 1;
    _send_once = true;
}

// With auto_send off the countdown stands still until send_at_next_day arms it for one batch. From
// 3, the calls leave 2, 1 and 0, and the third is due.
bool Sender::_day_passed() {
    if (!auto_send && !_send_once) return false;
    _days_until_send -= 1;
    if (_days_until_send > 0) return false;
    _send_once = false;
    return true;
}

std::vector<std::unique_ptr<BaseMessage>> Sender::pass_day() {
    if (!_day_passed()) return {};
    auto batch = _send_messages();
    _days_until_send = static_cast<int>(services(*this).random.trunc_uniform(frequency_min, frequency_max));
    return batch;
}

std::vector<std::unique_ptr<BaseMessage>> Sender::_send_messages() {
    auto& rng = services(*this).random;
    rng.randomize();
    const int64_t count = rng.trunc_uniform(quantity_min, quantity_max);
    std::vector<std::unique_ptr<BaseMessage>> batch;
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<size_t>(rng.trunc_uniform(0, static_cast<double>(messages_text.size())));
        // With no texts the messages still go out, each with an empty body.
        batch.push_back(_build(messages_text.empty() ? std::string{} : messages_text[index]));
    }
    return batch;
}

std::unique_ptr<BaseMessage> Sender::_build(std::string body) {
    // Without a template function a plain BaseMessage is built.
    auto message = message_object ? message_object() : std::make_unique<BaseMessage>();
    message->set_title(message_title);
    message->set_body(std::move(body));
    return message;
}

void Sender::post(std::string body) {
    auto message = _build(std::move(body));
    // The message is passed by reference; if no listener moves it out, it is destroyed on return.
    send_message.emit(message);
}

}  // namespace game
