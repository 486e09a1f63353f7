#pragma once

#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/ui/Color.h"

namespace engine {

// Per-control look overrides. Renderers map them onto their own drawing; unset means the theme's.
struct Style {
    std::optional<Color> font_color;
    std::optional<Color> bg_color;
    std::optional<Color> border_color;
    int border_width = 0;
    int corner_radius = 0;
    bool operator==(const Style&) const = default;
};

// A control holds state only: visibility, style, and a variant name that tells a renderer which
// look of the theme to use ("title", "badge", ...). It never draws.
class Control : public Node {
public:
    using Node::Node;
    std::string_view type_name() const override { return "Control"; }
    const Control* as_control() const final { return this; }

    bool visible() const { return _visible; }
    void set_visible(bool visible);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // It and every control above it are visible.
    bool is_visible_in_tree() const;

    const Style& style() const { return _style; }
    void set_style(const Style& style);
    void set_font_color(Color color);

    const std::string& variant() const { return _variant; }
    void set_variant(std::string_view variant);

    // Whether a tap or typing would reach this control now: shown, not disabled, not behind a modal popup.
    virtual bool is_disabled() const { return false; }
    bool accepts_input() const;

protected:
    virtual void _visibility_changed() {}

private:
    bool _visible = true;
    Style _style;
    std::string _variant;
};

}  // namespace engine
