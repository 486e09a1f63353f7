#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "platform/Json.h"

namespace game {

class Services;
class Global;

// Every inbox message: a title, a body and a delete control. Richer messages extend it.
//
// A message is data first: the inbox keeps it without controls, outside the tree, until someone looks
// (the inbox is opened, or the whole tree is read). Then build() makes its controls from that data and
// the inbox puts it in its list, where it takes the broadcasts of its groups like any node. A run
// played without opening the inbox (a bot, a simulation) builds none of the some fifty a month brings.
class BaseMessage : public engine::Control, public InboxMessage {
public:
    // Without a delete caption there is no delete control here: richer messages delete through a
    // confirmation popup of their own.
    explicit BaseMessage(std::string name = "BaseMessage", std::optional<std::string> delete_caption = "Delete");
    std::string_view type_name() const override { return "BaseMessage"; }

    void set_title(std::string title);
    void set_body(std::string body);
    const std::string& title() const { return _title; }
    const std::string& body() const { return _body; }

    // Takes the message out of the inbox list.
    void delete_message() override;

    // Its controls, made once from what the message holds.
    bool built() const { return message_title != nullptr; }
    void build();

    // The inbox placed it: a message judged against the run as it stands (a lotto offer's tier, a
    // race's cup and days) reads the run here, once.
    virtual void arrive(Services& svc) { _arrived_in = &svc; }
    bool arrived() const { return _arrived_in != nullptr; }
    // While it waits without controls the inbox passes on what its groups would have heard: the day's
    // step ("horse_message") and cash or debt announced ("money_ui"). Only messages that hear them say so.
    virtual bool hears_the_run() const { return false; }
    virtual void pass_day(Services&) {}
    virtual void show_money(const Global&) {}

    // What a richer message adds to its title and body when the run is kept: the inbox writes it,
    // and reads it back into a message built from the same template (after it arrived, for a message
    // that was in the list). False, with nothing changed, when it is not something this message could
    // have written.
    virtual platform::Json save_message() const { return nullptr; }
    virtual bool load_message(const platform::Json& state, bool /*apply*/) { return state.is_null(); }

protected:
    void _ready() override { build(); }
    // The kind's own controls, after the title and body, drawn from its state.
    virtual void _build_controls() {}
    // Its game: through the tree, or the one it arrived in while it waits outside it.
    Services& _services() const;

private:
    Services* _arrived_in = nullptr;  // null before it arrived
    std::string _title, _body;
    std::optional<std::string> _delete_caption;
    engine::Label* message_title = nullptr;   // "MessageTitle"
    engine::Label* message_body = nullptr;    // "MessageBody"
    engine::Button* delete_button = nullptr;  // the delete control "DeleteButton", when there is one

    // Handlers of the screen's own controls.
    void _on_Button_pressed();
};

// A screen definition from which one message is built on demand.
using MessageTemplate = std::function<std::unique_ptr<BaseMessage>()>;

}  // namespace game
