#pragma once

#include "engine/Signal.h"
#include "engine/ui/Control.h"

namespace engine {

// A modal popup centred on the screen. Hidden until opened; while it is the top open popup, only the
// controls inside it take input.
class Popup : public Control {
public:
    explicit Popup(std::string_view name = "Popup");
    std::string_view type_name() const override { return "Popup"; }

    void popup_centered();
    bool is_open() const { return visible(); }
    Signal<> about_to_show;
    Signal<> popup_hide;

protected:
    void _visibility_changed() override;
};

}  // namespace engine
