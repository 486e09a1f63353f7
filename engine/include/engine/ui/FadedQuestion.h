#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Popup.h"

namespace engine {

// The names a screen gives the parts of its question, so that paths stay the screen's own.
struct QuestionNames {
    std::string_view popup;
    std::string_view label;
    std::string_view buttons;
    std::string_view yes;
    std::string_view no;
};

// A yes/no question in a modal popup over a "FadePanel" that dims the screen behind it. Not a control
// itself: the fade and the popup are added to the parent side by side, as a screen would add them.
class FadedQuestion {
public:
    FadedQuestion(Control& parent, const QuestionNames& names, std::string question, std::string yes,
                  std::string no);

    void ask();    // the fade shown, the popup opened on top
    void close();  // both hidden
    bool is_open() const { return _popup->is_open(); }
    Button& yes() { return *_yes; }
    Button& no() { return *_no; }

private:
    Panel* _fade;
    Popup* _popup;
    Button* _yes;
    Button* _no;
};

}  // namespace engine
