#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

class Credits;

// The info page of the start menu's options button: credits, the guide and the privacy policy.
class Info : public engine::Control, public Screen {
public:
    explicit Info(const InfoTexts& texts);
    std::string_view type_name() const override { return "Info"; }

private:
    engine::VBoxContainer* info_page = nullptr;  // "InfoPage"
    Credits* credits = nullptr;
    engine::Button* back_button = nullptr;       // "InfoBackButton"
    engine::Button* credits_button = nullptr;    // "Credits" in InfoPage
    engine::Button* guide_button = nullptr;      // "Guide"
    engine::LinkButton* privacy_link = nullptr;  // "LinkButton_PivacyPolicy"

public:
    engine::Signal<> close_page;

    void connect_back_button() override;

protected:
    void _ready() override;

private:
    // Handlers of the screen's own controls.
    void _on_InfoBackButton_pressed();
    void _on_Credits_pressed();
    void _on_Guide_pressed();
    void _on_LinkButton_PivacyPolicy_pressed();
};

}  // namespace game
