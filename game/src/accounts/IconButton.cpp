/*
 * A button with a picture inside that sends its own index through icon_selected as soon as it is
 * pressed down.
 */
#include "game/accounts/IconButton.h"

namespace game {

IconButton::IconButton(std::string name, int index_, std::string texture) : Button(std::move(name)), index(index_) {
    icon = &add<engine::TextureRect>("Icon", std::move(texture));
    button_down.connect(*this, [this] { icon_selected.emit(index); });
}

void IconButton::set_icon(std::string texture) { icon->set_texture(std::move(texture)); }

}  // namespace game
