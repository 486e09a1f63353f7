/*
 * Holds a message's title and body as plain text and creates its controls only when build() is
 * called, so that MessagePanel can keep and save a message that has not been shown.
 */
#include "game/inbox/BaseMessage.h"

#include "game/Services.h"
#include "game/run/Global.h"

namespace game {

using namespace engine;

BaseMessage::BaseMessage(std::string name, std::optional<std::string> delete_caption)
    : Control(std::move(name)), _delete_caption(std::move(delete_caption)) {
    add_to_group("message");
    set_variant("message");
}

void BaseMessage::set_title(std::string title) {
    // The label has to be set before the string is moved away.
    if (message_title) message_title->set_text(title);
    _title = std::move(title);
}

void BaseMessage::set_body(std::string body) {
    if (message_body) message_body->set_text(body);
    _body = std::move(body);
}

void BaseMessage::build() {
    if (built()) return;
    message_title = &add<Label>("MessageTitle", _title);
    message_title->set_variant("message_title");
    message_body = &add<Label>("MessageBody", _body);
    if (_delete_caption) {
        delete_button = &add<Button>("DeleteButton", *_delete_caption);
        delete_button->pressed.connect(*this, [this] { _on_Button_pressed(); });
    }
    _build_controls();
}

// A held message is outside the tree, so it uses the services it arrived with; this must not be
// called on one that has neither arrived nor joined the tree.
Services& BaseMessage::_services() const { return tree() ? services(*this) : *_arrived_in; }

void BaseMessage::delete_message() {
    // Hidden at once, because MessagePanel::save_run() skips hidden messages in the list.
    hide();
    queue_free();
}

void BaseMessage::_on_Button_pressed() {
    delete_message();
    services(*this).global.note_run_changed();
}

}  // namespace game
