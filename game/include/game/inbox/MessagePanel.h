#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Ui.h"
#include "game/content/InboxContent.h"
#include "game/inbox/BaseMessage.h"
#include "game/run/RunSave.h"

#include <map>

namespace game {

class Sender;
class Global;

// The inbox: a popup of the city screen listing messages, newest on top.
class MessagePanel : public engine::Popup, public RunPart {
public:
    explicit MessagePanel(const InboxTexts& texts);
    std::string_view type_name() const override { return "MessagePanel"; }

    // Pops up scrolled to the newest message, its messages built.
    void open();
    // Builds the controls of the messages it holds as data and lists them, newest on top: the inbox is
    // about to be shown or read.
    void build_messages();
    // MessagesCloseButton was pressed; the city answers it.
    engine::Signal<> close_pressed;

    // The receipt templates, which build "MessageLotteryReceipt" and "MessageHorseRacingReceipt";
    // receipts skip the queue and the badge.
    void set_receipts(MessageTemplate lottery, MessageTemplate horse_racing);

    // Messages waiting for the next delivery, in arrival order.
    const std::vector<std::unique_ptr<BaseMessage>>& queued() const { return _message_queue; }

    // The daily delivery: every sender's batch and the queue, shuffled, on top of the list.
    void update_senders();
    // Queues a built message for the next delivery, taking it.
    void queue_message(std::unique_ptr<BaseMessage>& message);
    void add_lotto_message(const std::string& title, const std::string& body);
    void add_horse_racing_message(const std::string& title, const std::string& body);
    void clear_messages();
    // What the messages held as data would have heard from their groups: the day's step (queued, as the
    // broadcast to "horse_message" is) and cash or debt announced.
    void pass_day();
    void show_money(const Global& g);

    // Connects a sender's send_message to the queue.
    void listen_to(Sender& sender);
    // Adds a sender as a child of the inbox and listens to it.
    template <class S, class... A>
    S& add_sender(A&&... args) {
        S& sender = add<S>(std::forward<A>(args)...);
        listen_to(sender);
        return sender;
    }

    // The template of a kind of message, by the name a built message carries: a kept run's messages
    // are built again from them.
    void add_kind(const std::string& name, MessageTemplate make) { message_kinds[name] = std::move(make); }
    // The messages shown and those waiting for the next delivery, kept with the run.
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

    // Raised once for every message the daily delivery places.
    engine::Signal<> message_added;

protected:
    void _ready() override;

private:
    MessageTemplate lottery_receipt;
    MessageTemplate horse_racing_receipt;
    std::vector<std::unique_ptr<BaseMessage>> _message_queue;
    // Delivered but not built yet, oldest first; they sit above every message in the list.
    std::vector<std::unique_ptr<BaseMessage>> _held;
    std::vector<engine::NodeRef<BaseMessage>> _held_listeners;  // those of them that hear the run
    std::map<std::string, MessageTemplate> message_kinds;
    engine::ScrollContainer* scroll = nullptr;
    engine::VBoxContainer* messages_vbox = nullptr;  // "MessagesVBox"
    engine::Button* close_button = nullptr;          // "MessagesCloseButton"
    // A message arrives: held as data while the inbox is not shown; else shown at the end of the list
    // and, once the current event is done, moved to the top.
    void _place(std::unique_ptr<BaseMessage> message);
    void _hold(std::unique_ptr<BaseMessage> message);
    void _add_receipt(const MessageTemplate& make, const char* name, const std::string& title, const std::string& body);
};

}  // namespace game
