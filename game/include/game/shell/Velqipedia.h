#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

// The guide: collapsible entries over whatever screen is in front. Closing it hands the back action
// to the screen in front again.
class Velqipedia : public engine::Control, public VelqipediaPage, public Screen {
public:
    explicit Velqipedia(const GuideTexts& texts);
    std::string_view type_name() const override { return "Velqipedia"; }

    engine::Button* back_button = nullptr;  // "VelqipediaBack"
    engine::VBoxContainer* entries = nullptr;

    void show_velqipedia_page() override;
    void hide_velqipedia_page() override;
    void connect_back_button() override;
    void _on_VelqipediaBack_pressed();
};

}  // namespace game
