/*
 * Shows a page of buttons that open outside links in the browser, plus one that leads back. The
 * constructor builds all the buttons, and _ready, which can reach the services, hides those whose
 * link is empty. Each press reads its address afresh from the services and goes through _open,
 * while leaving hides the page and emits close_page, so the listener decides what comes next.
 */
#include "game/shell/FeedbackPage.h"

#include <string>

#include "game/BuildSettings.h"
#include "game/Services.h"
#include "game/run/Global.h"
#include "platform/Browser.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

FeedbackPage::FeedbackPage(const FeedbackTexts& texts) : Control("FeedbackPage") {
    set_variant("screen");
    add<Label>("FeedbackTitle", texts.title).set_variant("title");
    add<Label>("FeedbackBody", texts.body);
    _links = &add<VBoxContainer>("FeedbackLinks");
    const std::pair<const char*, void (FeedbackPage::*)()> buttons[] = {
        {"ButtonFeedback", &FeedbackPage::_on_ButtonFeedback_pressed}, {"ButtonReportBug", &FeedbackPage::_on_ButtonReportBug_pressed},
        {"ButtonReddit", &FeedbackPage::_on_ButtonReddit_pressed},     {"ButtonTwitter", &FeedbackPage::_on_ButtonTwitter_pressed},
        {"ButtonDiscord", &FeedbackPage::_on_ButtonDiscord_pressed},
    };
    // Matched to the buttons above by position, so both lists must keep the same order and the
    // loop's count of five.
    const std::string* captions[] = {&texts.feedback, &texts.report_bug, &texts.reddit, &texts.twitter, &texts.discord};
    for (size_t i = 0; i < 5; ++i) {
        auto method = buttons[i].second;
        // The method pointer is captured by value because the table is local and gone by the time
        // a button is pressed.
        _links->add<Button>(buttons[i].first, *captions[i]).pressed.connect(*this, [this, method] { (this->*method)(); });
    }
    back_button = &add<Button>("ButtonBack", texts.back);
    back_button->pressed.connect(*this, [this] { _on_ButtonBack_pressed(); });
}

void FeedbackPage::connect_back_button() {
    services(*this).front.connect_back_button(*this, "_on_ButtonBack_pressed", [this] { _on_ButtonBack_pressed(); });
}

void FeedbackPage::_on_ButtonBack_pressed() {
    hide();
    close_page.emit();
}

void FeedbackPage::_ready() {
    // A link with no address is not offered: a tap would open a host that is not there.
    const Links& l = services(*this).links;
    // These names must equal those given in the constructor, since each button is looked up by
    // name.
    const std::pair<const char*, const std::string*> addresses[] = {{"ButtonFeedback", &l.feedback}, {"ButtonReportBug", &l.bug_report},
                                                                    {"ButtonReddit", &l.community},  {"ButtonTwitter", &l.social},
                                                                    {"ButtonDiscord", &l.chat}};
    bool any = false;
    for (const auto& [name, url] : addresses) {
        if (auto* b = dynamic_cast<Control*>(_links->get_node(name))) b->set_visible(!url->empty());
        any = any || !url->empty();
    }
    // With no address at all the whole list goes, not just the buttons in it.
    _links->set_visible(any);
}

void FeedbackPage::_open(const std::string& url) {
    auto& s = services(*this);
    // Holds even if a press arrives for a button that should be hidden.
    if (url.empty()) return;
    if (!s.browser.open(url)) s.console.print("Could not open " + url + " in a browser.");
}

void FeedbackPage::_on_ButtonFeedback_pressed() { _open(services(*this).links.feedback); }
void FeedbackPage::_on_ButtonReportBug_pressed() { _open(services(*this).links.bug_report); }
void FeedbackPage::_on_ButtonReddit_pressed() { _open(services(*this).links.community); }
void FeedbackPage::_on_ButtonTwitter_pressed() { _open(services(*this).links.social); }
void FeedbackPage::_on_ButtonDiscord_pressed() { _open(services(*this).links.chat); }

}  // namespace game
