#pragma once

#include <string>

#include "engine/Ui.h"

namespace game {

// One title choice; its caption is its title.
class TitleButton : public engine::Button {
public:
    TitleButton(std::string name, std::string title);
    std::string_view type_name() const override { return "TitleButton"; }

    const std::string title;

    engine::Signal<std::string> title_pressed;

private:
    // Handlers of the screen's own controls.
    void _on_TitleButton_pressed() { title_pressed.emit(title); }
};

}  // namespace game
