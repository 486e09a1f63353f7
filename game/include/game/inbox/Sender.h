#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "game/Calls.h"
#include "engine/Signal.h"
#include "game/content/InboxContent.h"
#include "game/inbox/BaseMessage.h"
#include "game/run/RunSave.h"

namespace game {

// Writes messages for the inbox. Built messages leave through send_message, whose first handler takes
// ownership (the inbox's queue_message).
class Sender : public engine::Node, public InboxSchedule, public RunPart {
public:
    Sender(std::string name, MessageTemplate message_object, SenderSettings settings = {});
    std::string_view type_name() const override { return "Sender"; }

    // Settings, fixed by the content.
    const MessageTemplate message_object;
    const std::string message_title;
    const std::vector<std::string> messages_text;
    const int frequency_min, frequency_max, quantity_min, quantity_max, delay_max;
    const bool delay_start, auto_send;

    // Day steps until the next delivery.
    int days_until_send() const { return _days_until_send; }
    // The next day step delivers, whether or not the sender sends by itself (tests bring a delivery forward).
    void send_at_next_day();

    engine::Signal<std::unique_ptr<BaseMessage>&> send_message;

    // One day step of the countdown; the batch due when it runs out (the inbox places it).
    virtual std::vector<std::unique_ptr<BaseMessage>> pass_day();

    // Builds one message of this sender with the given body and raises send_message with it.
    void post(std::string body);

    void restart_schedule() override;

    // The countdown, kept with the run.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

protected:
    void _ready() override { restart_schedule(); }
    std::unique_ptr<BaseMessage> _build(std::string body);
    // One day off the countdown of a sender that is on (or asked to deliver at the next day); true when
    // it ran out and the delivery is due.
    bool _day_passed();
    void _set_countdown(int days) { _days_until_send = days; }

private:
    std::vector<std::unique_ptr<BaseMessage>> _send_messages();

    int _days_until_send = 0;
    bool _send_once = false;
};

}  // namespace game
