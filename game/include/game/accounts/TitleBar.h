#pragma once

#include "engine/Ui.h"
#include "game/Calls.h"
#include "game/content/PagesContent.h"

namespace game {

class ProfileButton;

// The bar above every screen: the profile button with the player's avatar, and the guide button.
class TitleBar : public engine::Control, public TitleBarIcon {
public:
    explicit TitleBar(const ProfileTexts& texts);
    std::string_view type_name() const override { return "TitleBar"; }

private:
    ProfileButton* profile_button = nullptr;
    engine::Button* info_button = nullptr;  // "InfoButton"

public:
    void update_profile_icon() override;

protected:
    void _ready() override;
};

}  // namespace game
