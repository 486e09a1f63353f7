/*
 * The guide entry without a color of its own: its panel takes the "message" variant, and pressing
 * the heading folds or unfolds the body.
 */
#include "game/shell/VelqipediaEntryMessage.h"

#include "game/Services.h"
#include "game/shell/EntryButton.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

VelqipediaEntryMessage::VelqipediaEntryMessage(const GuideEntry& entry) : Control(entry.id) {
    panel = &add<Panel>("Panel");
    panel->set_variant("message");
    auto& box = panel->add<VBoxContainer>("EntryBox");
    heading = &box.add<EntryButton>("EntryButton", entry.heading);
    entry_body = &box.add<RichTextLabel>("EntryBody", entry.body);
    entry_body->hide();
    heading->pressed.connect(*this, [this] { toggle_entry(); });
}

void VelqipediaEntryMessage::toggle_entry() {
    services(*this).console.print("Toggle pressed.");
    // The flag is flipped before it is applied, so it matches what the body shows after every
    // press.
    _body_is_visible = !_body_is_visible;
    entry_body->set_visible(_body_is_visible);
}

}  // namespace game
