/*
 * Shows the info page, from which the player reaches the credits, the guide and the privacy
 * policy. The credits are a child panel that takes over the front and the back action while open
 * and hands both back to this page on closing. That return needs the parent page set in _ready.
 */
#include "game/shell/Info.h"

#include "game/BuildSettings.h"
#include "game/Services.h"
#include "game/run/Global.h"
#include "game/shell/Credits.h"
#include "platform/Browser.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

Info::Info(const InfoTexts& texts) : Control("Info") {
    set_variant("screen");
    info_page = &add<VBoxContainer>("InfoPage");
    info_page->add<Label>("InfoTitle", texts.title).set_variant("title");
    info_page->add<Label>("InfoBody", texts.body);
    credits_button = &info_page->add<Button>("Credits", texts.credits);
    guide_button = &info_page->add<Button>("Guide", texts.guide);
    privacy_link = &info_page->add<LinkButton>("LinkButton_PivacyPolicy", texts.privacy);
    back_button = &info_page->add<Button>("InfoBackButton", texts.back);
    credits = &add<Credits>(texts);
    back_button->pressed.connect(*this, [this] { _on_InfoBackButton_pressed(); });
    credits_button->pressed.connect(*this, [this] { _on_Credits_pressed(); });
    guide_button->pressed.connect(*this, [this] { _on_Guide_pressed(); });
    privacy_link->pressed.connect(*this, [this] { _on_LinkButton_PivacyPolicy_pressed(); });
}

void Info::_ready() {
    credits->set_parent_page(*this);
    // Without an address the link is hidden, and the press handler tests for it again.
    privacy_link->set_visible(!services(*this).links.privacy_policy.empty());
}

void Info::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_InfoBackButton_pressed", [this] { _on_InfoBackButton_pressed(); });
}

void Info::_on_InfoBackButton_pressed() {
    // Open credits close first, so that the page leaves whole and the front is this page again.
    if (credits->visible()) credits->close();
    close_page.emit();
}

void Info::_on_Credits_pressed() {
    credits->show();
    // Back now closes the credits instead of this page, until their close handler calls
    // connect_back_button here.
    credits->connect_back_button();
    services(*this).front.set_current_scene(*credits);
}

void Info::_on_Guide_pressed() {
    // The guide is an overlay added elsewhere in the tree, so it is reached through its group
    // rather than a pointer.
    tree()->call_group<VelqipediaPage>("velqipedia", [](VelqipediaPage& page) { page.show_velqipedia_page(); });
}

void Info::_on_LinkButton_PivacyPolicy_pressed() {
    auto& s = services(*this);
    if (s.links.privacy_policy.empty()) return;
    if (!s.browser.open(s.links.privacy_policy)) s.console.print("Could not open the privacy policy in a browser.");
}

}  // namespace game
