#pragma once

#include <string>

#include "engine/Signal.h"
#include "engine/ui/Control.h"

namespace engine {

class BaseButton : public Control {
public:
    explicit BaseButton(std::string_view name, std::string text = {});
    const std::string& text() const { return _text; }
    void set_text(std::string text);
    bool disabled() const { return _disabled; }
    void set_disabled(bool disabled) { set_disabled(disabled, {}); }
    // Disabled, and why, in a few words the player sees with the button ("Not enough cash"). The reason
    // goes with the state: disabling again without one clears it.
    void set_disabled(bool disabled, std::string why);
    const std::string& disabled_reason() const { return _why; }
    bool is_disabled() const override { return _disabled; }

    Signal<> button_down;
    Signal<> pressed;
    Signal<> button_up;

    // A tap: down, pressed, up. The caller checks accepts_input first, as a screen would.
    virtual void tap();

private:
    std::string _text;
    bool _disabled = false;
    std::string _why;
};

class Button : public BaseButton {
public:
    explicit Button(std::string_view name = "Button", std::string text = {}) : BaseButton(name, std::move(text)) {}
    std::string_view type_name() const override { return "Button"; }
};

// Looks like a link; the game decides what a tap opens.
class LinkButton : public BaseButton {
public:
    explicit LinkButton(std::string_view name = "LinkButton", std::string text = {}) : BaseButton(name, std::move(text)) {}
    std::string_view type_name() const override { return "LinkButton"; }
};

class CheckBox : public BaseButton {
public:
    explicit CheckBox(std::string_view name = "CheckBox", std::string text = {}) : BaseButton(name, std::move(text)) {}
    std::string_view type_name() const override { return "CheckBox"; }
    bool checked() const { return _checked; }
    void set_checked(bool checked);  // emits toggled when it changes
    Signal<bool> toggled;
    void tap() override;

private:
    bool _checked = false;
};

}  // namespace engine
