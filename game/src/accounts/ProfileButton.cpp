/*
 * Turns a press of the profile button into a connection check and two group calls, one for the
 * profile page and one that hides the velqipedia page; pages are found by scene-tree group, so no
 * pointer to them is kept.
 */
#include "game/accounts/ProfileButton.h"

#include "engine/SceneTree.h"
#include "game/Calls.h"
#include "game/Services.h"
#include "game/accounts/CheckNConnection.h"

namespace game {

ProfileButton::ProfileButton(std::string caption) : Button("ProfileButton", std::move(caption)) {
    icon = &add<engine::TextureRect>("ProfileIcon");
    pressed.connect(*this, [this] { _on_ProfileButton_pressed(); });
}

void ProfileButton::_on_ProfileButton_pressed() {
    // Must come before the page call: a press while the page is open closes it, and closing stops
    // this check again.
    services(*this).connection.start_check();
    tree()->call_group<ProfilePage>("profile_page", [](ProfilePage& page) { page.show_profile_page(); });
    tree()->call_group<VelqipediaPage>("velqipedia", [](VelqipediaPage& page) { page.hide_velqipedia_page(); });
}

void ProfileButton::_on_InfoButton_pressed() {
    tree()->call_group<VelqipediaPage>("velqipedia", [](VelqipediaPage& page) { page.show_velqipedia_page(); });
}

}  // namespace game
