#include "game/accounts/IconButton.h"

namespace game {

IconButton::IconButton(std::string name, int index_, std::string texture) : Button(std::move(name)), index(index_) {
    icon = &add<engine::TextureRect>("Icon", std::move(texture));
    button_down.connect(*this, [this] { icon_selected.emit(index); });
}

}  // namespace game
