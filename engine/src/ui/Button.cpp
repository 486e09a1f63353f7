/*
 * Holds a button's text and disabled state and turns a tap into signals. A checkbox flips its
 * state first and then runs the ordinary tap, so toggled comes before button_down, pressed and
 * button_up.
 */
#include "engine/ui/Button.h"

namespace engine {

BaseButton::BaseButton(std::string_view name, std::string text) : Control(name), _text(std::move(text)) {}

void BaseButton::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    _notify_changed();
}

void BaseButton::set_disabled(bool disabled, std::string why) {
    // An enabled button carries no reason, so enabling it twice with different reasons changes
    // nothing.
    if (!disabled) why.clear();
    if (disabled == _disabled && why == _why) return;
    _disabled = disabled;
    _why = std::move(why);
    _notify_changed();
}

void BaseButton::tap() {
    // The same order a toolkit reports a press: down, pressed, up. Each step may close this control.
    auto life = this->life();
    button_down.emit();
    if (life.expired()) return;
    pressed.emit();
    if (life.expired()) return;
    button_up.emit();
}

void CheckBox::set_checked(bool checked) {
    if (checked == _checked) return;
    // Stored before toggled fires, so a handler that sets the same value again returns at once.
    _checked = checked;
    _notify_changed();
    toggled.emit(checked);
}

void CheckBox::tap() {
    auto life = this->life();
    set_checked(!_checked);
    if (life.expired()) return;
    BaseButton::tap();
}

}  // namespace engine
