/*
 * A framed guide entry whose heading button folds and unfolds the text below it. The constructor
 * builds the parts with separator and body hidden, _ready applies the frame, and each press of the
 * heading goes through toggle_entry.
 */
#include "game/shell/VelqipediaEntry.h"

#include "game/Services.h"
#include "game/shell/EntryButton.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

VelqipediaEntry::VelqipediaEntry(const GuideEntry& entry) : Control(entry.id), border_color(entry.border_color) {
    panel = &add<Panel>("Panel");
    auto& box = panel->add<VBoxContainer>("EntryBox");
    heading = &box.add<EntryButton>("EntryButton", entry.heading);
    entry_separator = &box.add<Panel>("EntrySeparator");
    entry_separator->set_variant("separator");
    entry_body = &box.add<RichTextLabel>("EntryBody", entry.body);
    entry_separator->hide();
    entry_body->hide();
    heading->pressed.connect(*this, [this] { toggle_entry(); });
}

void VelqipediaEntry::_ready() {
    Style frame;
    // The border color comes from the entry's own data, so the style is built per entry rather
    // than chosen by a variant name.
    frame.border_color = border_color;
    frame.bg_color = Color{0x10, 0x10, 0x10, 0xff};
    frame.border_width = 1;
    frame.corner_radius = 8;
    panel->set_style(frame);
}

void VelqipediaEntry::toggle_entry() {
    services(*this).console.print("Toggle pressed.");
    // One flag drives both controls, so the separator never shows without the body.
    _body_is_visible = !_body_is_visible;
    entry_body->set_visible(_body_is_visible);
    entry_separator->set_visible(_body_is_visible);
}

}  // namespace game
