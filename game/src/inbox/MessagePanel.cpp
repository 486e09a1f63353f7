/*
 * Collects messages from senders and shows them in an inbox popup, newest on top. Senders'
 * messages wait in _message_queue until update_senders() shuffles and delivers them; receipts skip
 * the queue. A delivered message first arrives, then is built into the list if the popup is open
 * or kept unbuilt in _held if it is not. build_messages() turns the held ones into controls, at
 * the latest in open(). Saving and loading cover both delivered and waiting messages.
 */
#include "game/inbox/MessagePanel.h"

#include "game/Services.h"
#include "game/inbox/Sender.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

using namespace engine;

MessagePanel::MessagePanel(const InboxTexts& texts) : Popup("MessagePanel") {
    add_to_group("run_part");
    set_variant("fullscreen");
    add<Label>("MessagesTitle", texts.inbox_title).set_variant("title");
    scroll = &add<ScrollContainer>("MessagesScroll");
    messages_vbox = &scroll->add<VBoxContainer>("MessagesVBox");
    // Shown by the page while the list above has no message in it.
    scroll->add<Label>("EmptyInbox", texts.inbox_empty).set_variant("empty_note");
    close_button = &add<Button>("MessagesCloseButton", texts.inbox_close);
    lottery_receipt = [] { return std::make_unique<BaseMessage>("MessageLotteryReceipt"); };
    horse_racing_receipt = [] { return std::make_unique<BaseMessage>("MessageHorseRacingReceipt"); };
    // Keys are the names that save_run() writes as the kind, and load_run() refuses the inbox when
    // a kind has no entry. The receipt entries read the member when called, so templates given
    // later to set_receipts() are used.
    message_kinds["BaseMessage"] = [] { return std::make_unique<BaseMessage>(); };
    message_kinds["MessageLotteryReceipt"] = [this] { return lottery_receipt(); };
    message_kinds["MessageHorseRacingReceipt"] = [this] { return horse_racing_receipt(); };
    close_button->pressed.connect(*this, [this] { close_pressed.emit(); });
}

void MessagePanel::_ready() {
    tree()->add_lazy_part(*this, [this] { build_messages(); });
}

void MessagePanel::open() {
    build_messages();
    scroll->set_scroll_vertical(0);
    popup_centered();
}

void MessagePanel::build_messages() {
    if (_held.empty()) return;
    _held_listeners.clear();
    auto held = std::move(_held);
    _held.clear();
    // Oldest first, each on top of the one before.
    for (auto& message : held) {
        message->build();
        // With A, B and C held in that order, inserting each at 0 leaves C, B, A.
        messages_vbox->move_child(messages_vbox->add_child(std::move(message)), 0);
    }
}

void MessagePanel::pass_day() {
    if (_held_listeners.empty()) return;
    // As the broadcast does: those held now, once the current event is done.
    tree()->call_deferred(*this, [this, listeners = _held_listeners] {
        // A message may be gone by the time this runs, so each reference is tested before use.
        auto& svc = services(*this);
        for (const auto& ref : listeners)
            if (BaseMessage* m = ref.get()) m->pass_day(svc);
    });
}

void MessagePanel::show_money(const Global& g) {
    for (const auto& ref : _held_listeners)
        if (BaseMessage* m = ref.get()) m->show_money(g);
}

void MessagePanel::update_senders() {
    auto& svc = services(*this);
    svc.console.print("Update senders signal sent!");
    for (Sender* sender : tree()->members_as<Sender>("sender")) {
        // A sender may return its messages or push them through send_message; those from a
        // connected sender are in the queue before it is tested for empty below.
        for (auto& message : sender->pass_day())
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
    // Arrival comes before building, since a message's build steps may draw what arrive() judged.
    message->arrive(services(*this));
    if (!visible()) return _hold(std::move(message));
    message->build();
    auto& placed = static_cast<BaseMessage&>(messages_vbox->add_child(std::move(message)));
    // The move to the top is deferred, and the message may have left the list by then, hence the
    // parent test.
    tree()->call_deferred(placed, [this, &placed] {
        if (placed.parent() == messages_vbox) messages_vbox->move_child(placed, 0);
    });
}

void MessagePanel::_hold(std::unique_ptr<BaseMessage> message) {
    // The pointer has to be read before the move on the next line empties it.
    if (message->hears_the_run()) _held_listeners.emplace_back(message.get());
    _held.push_back(std::move(message));
}

void MessagePanel::set_receipts(MessageTemplate lottery, MessageTemplate horse_racing) {
    lottery_receipt = std::move(lottery);
    horse_racing_receipt = std::move(horse_racing);
}

void MessagePanel::queue_message(std::unique_ptr<BaseMessage>& message) {
    if (message) _message_queue.push_back(std::move(message));
}

// Goes straight to _place(), so a receipt is neither shuffled nor announced by message_added. The
// fallback message gets the receipt's name, so that its saved kind is still found in
// message_kinds.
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
    _held_listeners.clear();
    _held.clear();
    for (const auto& child : messages_vbox->children())
        if (auto* message = dynamic_cast<BaseMessage*>(child.get())) message->delete_message();
}

namespace {

platform::Json message_record(const BaseMessage& m) {
    return {{"kind", m.name()}, {"title", m.title()}, {"body", m.body()}, {"state", m.save_message()}};
}

}  // namespace

platform::Json MessagePanel::save_run() const {
    platform::Json shown = platform::Json::array(), waiting = platform::Json::array();
    // The record runs newest first, as displayed: with B above A in the list, and C then D held
    // since, reading the held part backwards gives D, C, B, A. load_run() walks it from the end to
    // get the oldest first.
    for (auto m = _held.rbegin(); m != _held.rend(); ++m) shown.push_back(message_record(**m));
    for (const auto& child : messages_vbox->children())
        if (auto* m = dynamic_cast<const BaseMessage*>(child.get()); m && m->visible()) shown.push_back(message_record(*m));
    for (const auto& m : _message_queue)
        if (m) waiting.push_back(message_record(*m));
    return {{"shown", std::move(shown)}, {"waiting", std::move(waiting)}};
}

// Both lists are read and tested in full first, so one bad record refuses the inbox with nothing
// changed. The limit of 500 applies to each list.
bool MessagePanel::load_run(const platform::Json& part, bool apply) {
    constexpr size_t MOST_MESSAGES = 500;  // a month of the busiest inbox is far fewer
    // Points into message_kinds and part for the template and state, so neither may change until
    // the load is done.
    struct Entry {
        const MessageTemplate* make;
        std::string title, body;
        const platform::Json* state;
    };
    auto read = [&](const char* key, std::vector<Entry>& out) {
        auto list = part.is_object() ? part.find(key) : part.end();
        if (!part.is_object() || list == part.end() || !list->is_array() || list->size() > MOST_MESSAGES) return false;
        for (const platform::Json& m : *list) {
            auto kind = kept::text(m, "kind", 64), title = kept::text(m, "title"), body = kept::text(m, "body");
            if (!kind || !title || !body || !m.contains("state")) return false;
            auto made = message_kinds.find(*kind);
            if (made == message_kinds.end() || !made->second) return false;
            // Checked on a message built for the purpose, before anything in the inbox changes.
            if (!made->second()->load_message(m["state"], false)) return false;
            out.push_back({&made->second, *title, *body, &m["state"]});
        }
        return true;
    };
    std::vector<Entry> shown, waiting;
    if (!read("shown", shown) || !read("waiting", waiting)) return false;
    if (!apply) return true;
    for (const auto& child : messages_vbox->children())
        if (auto* m = dynamic_cast<BaseMessage*>(child.get())) m->queue_free();
    _message_queue.clear();
    _held_listeners.clear();
    _held.clear();
    auto build = [](const Entry& e) {
        auto message = (*e.make)();
        message->set_title(e.title);
        message->set_body(e.body);
        return message;
    };
    // Held as data, oldest first, as delivered messages are.
    for (auto e = shown.rbegin(); e != shown.rend(); ++e) {
        auto message = build(*e);
        message->arrive(services(*this));
        message->load_message(*e->state, true);  // after it arrived, which judges the offer afresh
        _hold(std::move(message));
    }
    if (visible()) build_messages();
    for (const Entry& e : waiting) {
        auto message = build(e);
        // A waiting message does not arrive here; update_senders() sees to that on delivery, and a
        // lottery offer then takes its tier afresh.
        message->load_message(*e.state, true);
        _message_queue.push_back(std::move(message));
    }
    return true;
}

void MessagePanel::listen_to(Sender& sender) {
    // The signal passes the message by reference, so queue_message() can move it out and leave the
    // sender's pointer empty.
    sender.send_message.connect(*this, [this](std::unique_ptr<BaseMessage>& m) { queue_message(m); });
}

}  // namespace game
