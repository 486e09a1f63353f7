#pragma once

#include <string>

#include "engine/Ui.h"

namespace game {

// The title bar's profile button, showing the player's avatar. It also answers the info button
// beside it, which opens the guide.
class ProfileButton : public engine::Button {
public:
    explicit ProfileButton(std::string caption);
    std::string_view type_name() const override { return "ProfileButton"; }

private:
    engine::TextureRect* icon = nullptr;  // "ProfileIcon": the button's normal image

public:
    const std::string& normal_texture() const { return icon->texture(); }
    void set_normal_texture(std::string texture) { icon->set_texture(std::move(texture)); }
    // What the title bar's info button asks for: the guide.
    void open_guide() { _on_InfoButton_pressed(); }

private:
    // Handlers of the screen's own controls.
    void _on_ProfileButton_pressed();
    void _on_InfoButton_pressed();
};

}  // namespace game
