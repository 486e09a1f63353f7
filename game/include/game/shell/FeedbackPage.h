#pragma once

#include <string>
#include <string_view>

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

// Buttons that open the game's feedback channels in the system browser.
class FeedbackPage : public engine::Control, public Screen {
public:
    explicit FeedbackPage(const FeedbackTexts& texts);
    std::string_view type_name() const override { return "FeedbackPage"; }

private:
    engine::Button* back_button = nullptr;  // "ButtonBack"

public:
    engine::Signal<> close_page;

    void connect_back_button() override;

protected:
    void _ready() override;

private:
    engine::VBoxContainer* _links = nullptr;
    // Handlers of the screen's own controls.
    void _on_ButtonBack_pressed();
    void _on_ButtonFeedback_pressed();
    void _on_ButtonReportBug_pressed();
    void _on_ButtonReddit_pressed();
    void _on_ButtonTwitter_pressed();
    void _on_ButtonDiscord_pressed();
    void _open(const std::string& url);
};

}  // namespace game
