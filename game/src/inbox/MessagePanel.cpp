#include "game/inbox/MessagePanel.h"

#include "game/inbox/Sender.h"

namespace game {

using namespace engine;

MessagePanel::MessagePanel() : Popup("MessagePanel") {
    set_variant("fullscreen");
    add<Label>("MessagesTitle", "Inbox").set_variant("title");
    scroll = &add<ScrollContainer>("MessagesScroll");
    messages_vbox = &scroll->add<VBoxContainer>("MessagesVBox");
    close_button = &add<Button>("MessagesCloseButton", "Close");
}

void MessagePanel::_add_message(std::unique_ptr<BaseMessage>& message) {
    if (message) _message_queue.push_back(std::move(message));
}

void MessagePanel::listen_to(Sender& sender) {
    sender.send_message.connect(*this, [this](std::unique_ptr<BaseMessage>& m) { _add_message(m); });
}

}  // namespace game
