#include "game/inbox/MessagePanel.h"

#include "game/Services.h"
#include "game/inbox/Sender.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

using namespace engine;

MessagePanel::MessagePanel(const InboxTexts& texts) : Popup("MessagePanel") {
    set_variant("fullscreen");
    add<Label>("MessagesTitle", texts.inbox_title).set_variant("title");
    scroll = &add<ScrollContainer>("MessagesScroll");
    messages_vbox = &scroll->add<VBoxContainer>("MessagesVBox");
    close_button = &add<Button>("MessagesCloseButton", texts.inbox_close);
    lottery_receipt = [] { return std::make_unique<BaseMessage>("MessageLotteryReceipt"); };
    horse_racing_receipt = [] { return std::make_unique<BaseMessage>("MessageHorseRacingReceipt"); };
    close_button->pressed.connect(*this, [this] { close_pressed.emit(); });
}

void MessagePanel::open() {
    scroll->set_scroll_vertical(0);
    popup_centered();
}

void MessagePanel::update_senders() {
    auto& svc = services(*this);
    svc.console.print("Update senders signal sent!");
    for (Sender* sender : tree()->members_as<Sender>("sender")) {
        for (auto& message : sender->_update_sender())
            if (message) _message_queue.push_back(std::move(message));
    }
    if (_message_queue.empty()) return;
    svc.random.randomize();
    svc.random.shuffle(_message_queue);
    // Taken out first: a message's own build steps may queue another (a handler that posts).
    auto batch = std::move(_message_queue);
    _message_queue.clear();
    for (auto& message : batch) {
        _place(std::move(message));
        message_added.emit();
    }
}

void MessagePanel::_place(std::unique_ptr<BaseMessage> message) {
    auto& placed = static_cast<BaseMessage&>(messages_vbox->add_child(std::move(message)));
    tree()->call_deferred(placed, [this, &placed] {
        if (placed.parent() == messages_vbox) messages_vbox->move_child(placed, 0);
    });
}

void MessagePanel::_add_message(std::unique_ptr<BaseMessage>& message) {
    if (message) _message_queue.push_back(std::move(message));
}

void MessagePanel::_add_receipt(const MessageTemplate& make, const char* name, const std::string& title, const std::string& body) {
    auto message = make ? make() : std::make_unique<BaseMessage>(name);
    message->set_title(title);
    message->set_body(body);
    _place(std::move(message));
}

void MessagePanel::add_lotto_message(const std::string& title, const std::string& body) {
    _add_receipt(lottery_receipt, "MessageLotteryReceipt", title, body);
}

void MessagePanel::add_horse_racing_message(const std::string& title, const std::string& body) {
    _add_receipt(horse_racing_receipt, "MessageHorseRacingReceipt", title, body);
}

void MessagePanel::clear_messages() {
    // Also those waiting for the next delivery (an auto-sale receipt of the last day).
    _message_queue.clear();
    for (const auto& child : messages_vbox->children())
        if (auto* message = dynamic_cast<BaseMessage*>(child.get())) message->delete_message();
}

void MessagePanel::listen_to(Sender& sender) {
    sender.send_message.connect(*this, [this](std::unique_ptr<BaseMessage>& m) { _add_message(m); });
}

}  // namespace game
