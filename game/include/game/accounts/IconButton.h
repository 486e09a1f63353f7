#pragma once

#include <cstdint>

#include "engine/Ui.h"

namespace game {

// One avatar choice. It reports as soon as it goes down, so a finger that slides off still chooses.
class IconButton : public engine::Button {
public:
    IconButton(std::string name, int index, std::string texture);
    std::string_view type_name() const override { return "IconButton"; }

    const int index;  // into PlayerData's profile_pictures
    void set_icon(std::string texture);
    engine::Signal<int> icon_selected;

private:
    engine::TextureRect* icon = nullptr;  // "Icon"
};

}  // namespace game
