/*
 * Builds the bar that holds the profile and info buttons and draws the profile button's picture
 * from the icon index in the player's record. The profile page asks for a redraw through the
 * "titlebar" group after a new icon is picked.
 */
#include "game/accounts/TitleBar.h"

#include "game/Services.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/ProfileButton.h"

namespace game {

TitleBar::TitleBar(const ProfileTexts& texts) : Control("TitleBar") {
    add_to_group("titlebar");
    set_variant("title_bar");
    profile_button = &add<ProfileButton>(texts.profile_button);
    info_button = &add<engine::Button>("InfoButton", texts.info_button);
    info_button->pressed.connect(*this, [this] { profile_button->open_guide(); });
}

void TitleBar::_ready() { update_profile_icon(); }

void TitleBar::update_profile_icon() {
    PlayerData& store = services(*this).profile;
    profile_button->set_normal_texture(store.get_icon(store.record().icon_index));
}

}  // namespace game
