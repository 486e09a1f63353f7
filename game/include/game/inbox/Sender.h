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
// ownership (the inbox's _add_message).
class Sender : public engine::Node, public InboxSchedule, public RunPart {
public:
    Sender(std::string name, MessageTemplate message_object, SenderSettings settings = {});
    std::string_view type_name() const override { return "Sender"; }

    MessageTemplate message_object;
    std::string message_title;
    std::vector<std::string> messages_text;
    int frequency_min, frequency_max, quantity_min, quantity_max, delay_max;
    bool delay_start, auto_send;
    int _days_until_send = 0;

    engine::Signal<std::unique_ptr<BaseMessage>&> send_message;

    // One step of the countdown; the batch when it runs out.
    virtual std::vector<std::unique_ptr<BaseMessage>> _update_sender();
    std::vector<std::unique_ptr<BaseMessage>> _send_messages();

    // Builds one message of this sender with the given body and raises send_message with it.
    void post(std::string body);

    void restart_schedule() override;

    // The countdown, kept with the run.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

protected:
    void _ready() override { restart_schedule(); }
    std::unique_ptr<BaseMessage> _build(std::string body);
};

}  // namespace game
