/*
 * Builds the credits panel, hidden at first, and puts the page behind it back in front when it
 * closes. The back action and the close button run the same handler, which relies on the parent
 * page having been set.
 */
#include "game/shell/Credits.h"

#include "game/Services.h"
#include "game/run/Global.h"

namespace game {

using namespace engine;

Credits::Credits(const InfoTexts& texts) : Control("Credits") {
    set_variant("panel");
    add<Label>("CreditsTitle", texts.credits_title).set_variant("title");
    auto& lines = add<VBoxContainer>("CreditsLines");
    for (size_t i = 0; i < texts.credits_lines.size(); ++i) lines.add<Label>("CreditsLine" + std::to_string(i + 1), texts.credits_lines[i]);
    close_button = &add<Button>("CreditsCloseButton", texts.credits_close);
    close_button->pressed.connect(*this, [this] { _on_CreditsCloseButton_pressed(); });
    hide();
}

void Credits::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_CreditsCloseButton_pressed", [this] { _on_CreditsCloseButton_pressed(); });
}

void Credits::_on_CreditsCloseButton_pressed() {
    hide();
    Control* page = parent_page.get();
    // The back action was bound to this panel, so a parent that is a Screen binds its own again.
    if (auto* screen = dynamic_cast<Screen*>(page)) screen->connect_back_button();
    services(*this).front.set_current_scene(parent_page);
}

}  // namespace game
