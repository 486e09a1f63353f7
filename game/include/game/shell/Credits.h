#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

// The credits panel over the info page. While open it is the screen in front; closing it gives the
// front and the back action back to the page that opened it.
class Credits : public engine::Control, public Screen {
public:
    explicit Credits(const InfoTexts& texts);
    std::string_view type_name() const override { return "Credits"; }

    // The page that opened the panel, which gets the front back when it closes.
    void set_parent_page(engine::Control& page) { parent_page = engine::NodeRef<engine::Control>(&page); }

private:
    engine::NodeRef<engine::Control> parent_page;  // the game calls it `parent`; Node already has a parent()
    engine::Button* close_button = nullptr;  // "CreditsCloseButton"

public:
    void connect_back_button() override;
    // Closes the panel as its close button does, handing the front back.
    void close() { _on_CreditsCloseButton_pressed(); }

private:
    // Handlers of the screen's own controls.
    void _on_CreditsCloseButton_pressed();
};

}  // namespace game
