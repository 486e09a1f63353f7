#pragma once

#include <string>
#include <vector>

#include "engine/ui/Control.h"

namespace engine {

class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = {});
    std::string_view type_name() const override { return "Label"; }
    const std::string& text() const { return _text; }
    void set_text(std::string text);

private:
    std::string _text;
};

// One run of text in one colour (none: the theme's).
struct TextSpan {
    std::string text;
    std::optional<Color> color;
    bool operator==(const TextSpan&) const = default;
};

// Parses the colour mark-up: [color=name]…[/color] and [color=#rrggbb]…[/color], nested. Any other tag,
// or a colour that does not parse, stays in the text as written: mark-up is shown, never executed.
std::vector<TextSpan> parse_color_markup(std::string_view markup);

class RichTextLabel : public Control {
public:
    explicit RichTextLabel(std::string name = "RichTextLabel", std::string markup = {});
    std::string_view type_name() const override { return "RichTextLabel"; }
    const std::string& markup() const { return _markup; }
    void set_markup(std::string markup);
    void append_markup(std::string_view markup);
    void clear();
    const std::vector<TextSpan>& spans() const { return _spans; }
    std::string text() const;  // the plain text, tags removed

private:
    std::string _markup;
    std::vector<TextSpan> _spans;
};

}  // namespace engine
