#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "platform/Json.h"

namespace game {

// Every inbox message: a title, a body and a delete control. Richer messages extend it.
class BaseMessage : public engine::Control, public InboxMessage {
public:
    // Without a delete caption there is no delete control here: richer messages delete through a
    // confirmation popup of their own.
    explicit BaseMessage(std::string name = "BaseMessage", std::optional<std::string> delete_caption = "Delete");
    std::string_view type_name() const override { return "BaseMessage"; }

private:
    engine::Label* message_title = nullptr;   // "MessageTitle"
    engine::Label* message_body = nullptr;    // "MessageBody"
    engine::Button* delete_button = nullptr;  // the delete control "DeleteButton", when there is one

public:
    void set_title(std::string title) { message_title->set_text(std::move(title)); }
    void set_body(std::string body) { message_body->set_text(std::move(body)); }
    const std::string& title() const { return message_title->text(); }
    const std::string& body() const { return message_body->text(); }

    // Takes the message out of the inbox list.
    void delete_message() override;

    // What a richer message adds to its title and body when the run is kept: the inbox writes it,
    // and reads it back into a message built from the same template (after its build steps ran).
    // False, with nothing changed, when it is not something this message could have written.
    virtual platform::Json save_message() const { return nullptr; }
    virtual bool load_message(const platform::Json& state, bool /*apply*/) { return state.is_null(); }

private:
    // Handlers of the screen's own controls.
    void _on_Button_pressed();
};

// A screen definition from which one message is built on demand.
using MessageTemplate = std::function<std::unique_ptr<BaseMessage>()>;

}  // namespace game
