#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"
#include "game/run/Global.h"

namespace game {

// The guide: collapsible entries over whatever screen is in front. Closing it hands the back action
// back to whatever had it when the guide opened, or to the screen in front.
class Velqipedia : public engine::Control, public VelqipediaPage, public Screen {
public:
    explicit Velqipedia(const GuideTexts& texts);
    std::string_view type_name() const override { return "Velqipedia"; }

private:
    engine::Button* back_button = nullptr;  // "VelqipediaBack"
    engine::VBoxContainer* entries = nullptr;

public:
    void show_velqipedia_page() override;
    void hide_velqipedia_page() override;
    void connect_back_button() override;

private:
    // Handlers of the screen's own controls.
    void _on_VelqipediaBack_pressed();
    Front::BackBinding _return_to;
};

}  // namespace game
