#include "game/inbox/BaseMessage.h"

#include "game/Services.h"
#include "game/run/Global.h"

namespace game {

using namespace engine;

BaseMessage::BaseMessage(std::string name, std::optional<std::string> delete_caption) : Control(std::move(name)) {
    add_to_group("message");
    set_variant("message");
    message_title = &add<Label>("MessageTitle");
    message_title->set_variant("message_title");
    message_body = &add<Label>("MessageBody");
    if (!delete_caption) return;
    delete_button = &add<Button>("DeleteButton", std::move(*delete_caption));
    delete_button->pressed.connect(*this, [this] { _on_Button_pressed(); });
}

void BaseMessage::delete_message() {
    hide();
    queue_free();
}

void BaseMessage::_on_Button_pressed() {
    delete_message();
    services(*this).global.note_run_changed();
}

}  // namespace game
