#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/inbox/BaseMessage.h"

namespace game {

// The inbox: a popup of the city screen listing messages, newest on top.
class MessagePanel : public engine::Popup {
public:
    MessagePanel();
    std::string_view type_name() const override { return "MessagePanel"; }

    engine::ScrollContainer* scroll = nullptr;
    engine::VBoxContainer* messages_vbox = nullptr;  // "MessagesVBox"
    engine::Button* close_button = nullptr;          // "MessagesCloseButton"

    // Built messages waiting for the next delivery, in arrival order.
    std::vector<std::unique_ptr<BaseMessage>> _message_queue;

    void _add_message(std::unique_ptr<BaseMessage>& message);
    // Connects a sender's send_message to the queue.
    void listen_to(class Sender& sender);

    engine::Signal<> message_added;
};

}  // namespace game
