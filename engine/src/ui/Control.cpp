/*
 * Holds the visibility, style and variant that controls share, and decides whether one may take
 * input. A setter given the present value does nothing.
 */
#include "engine/ui/Control.h"

#include "engine/SceneTree.h"
#include "engine/ui/Popup.h"

namespace engine {

void Control::set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    _notify_changed();
    // Runs after _visible is set, since Popup's override reads visible() to choose between
    // push_modal and pop_modal.
    _visibility_changed();
}

bool Control::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (const Control* c = n->as_control(); c && !c->visible()) return false;
    }
    return true;
}

void Control::set_style(const Style& style) {
    if (style == _style) return;
    _style = style;
    _notify_changed();
}

void Control::set_font_color(Color color) {
    Style s = _style;
    s.font_color = color;
    set_style(s);
}

void Control::set_variant(std::string_view variant) {
    if (variant == _variant) return;
    _variant = variant;
    _notify_changed();
}

bool Control::accepts_input() const {
    if (!is_inside_tree() || !is_visible_in_tree() || is_disabled()) return false;
    Popup* top = tree()->top_modal();
    // While there is a top modal popup, only it and the controls beneath it in the tree take
    // input.
    return !top || top == this || top->is_ancestor_of(*this);
}

}  // namespace engine
