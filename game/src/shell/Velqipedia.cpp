/*
 * Builds a scrolling guide page from the texts and shows it as an overlay that borrows the back
 * action while open. Opening remembers the current back binding before taking it over; closing
 * through the button or the back action hides the page and returns that binding.
 */
#include "game/shell/Velqipedia.h"

#include "game/Services.h"
#include "game/run/Global.h"
#include "game/shell/VelqipediaEntry.h"
#include "game/shell/VelqipediaEntryMessage.h"

namespace game {

using namespace engine;

Velqipedia::Velqipedia(const GuideTexts& texts) : Control("Velqipedia") {
    add_to_group("velqipedia");
    set_variant("overlay");
    auto& header = add<HBoxContainer>("VelqipediaHeader");
    back_button = &header.add<Button>("VelqipediaBack", texts.back);
    header.add<Label>("VelqipediaTitle", texts.title).set_variant("title");
    auto& scroll = add<ScrollContainer>("VelqipediaScroll");
    entries = &scroll.add<VBoxContainer>("Entries");
    for (const GuideEntry& e : texts.entries) {
        if (e.framed)
            entries->add<VelqipediaEntry>(e);
        else
            entries->add<VelqipediaEntryMessage>(e);
    }
    back_button->pressed.connect(*this, [this] { _on_VelqipediaBack_pressed(); });
    // Starts hidden, so the first show_velqipedia_page opens the page instead of taking its
    // closing branch.
    hide();
}

void Velqipedia::show_velqipedia_page() {
    // A second call while the page is open acts as a close, which also keeps _return_to from being
    // overwritten with the page's own binding.
    if (visible()) {
        _on_VelqipediaBack_pressed();
        return;
    }
    _return_to = services(*this).front.back_binding();
    show();
    connect_back_button();
}

// Only hides: unlike _on_VelqipediaBack_pressed, it does not hand the back action to _return_to.
void Velqipedia::hide_velqipedia_page() { hide(); }

void Velqipedia::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_VelqipediaBack_pressed", [this] { _on_VelqipediaBack_pressed(); });
}

void Velqipedia::_on_VelqipediaBack_pressed() {
    hide();
    services(*this).front.hand_back_action(_return_to);
}

}  // namespace game
