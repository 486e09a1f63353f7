/*
 * A button that keeps its own title and handles its own presses.
 */
#include "game/accounts/TitleButton.h"

namespace game {

// The base reads title_ before the member, initialised later, moves it away.
TitleButton::TitleButton(std::string name, std::string title_) : Button(std::move(name), title_), title(std::move(title_)) {
    pressed.connect(*this, [this] { _on_TitleButton_pressed(); });
}

}  // namespace game
