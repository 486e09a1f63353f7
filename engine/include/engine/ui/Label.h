#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Control.h"

namespace engine {

class Label : public Control {
public:
    explicit Label(std::string_view name = "Label", std::string text = {});
    std::string_view type_name() const override { return "Label"; }
    const std::string& text() const {
        if (_pending) _make_text();
        return _text;
    }
    void set_text(std::string text);
    // A text put together when it is read (a panel's sentence redrawn on every move of a slider): the
    // function must hold what it needs, since it runs later. Renderers are told it changed.
    void set_text_from(std::function<std::string()> make);
    // A number shown through a formatter, formatted only when the text is read: the rows' many amounts
    // change every day, and a tree nobody draws never reads most of them.
    using NumberFormat = std::string (*)(int64_t);
    void set_number(int64_t value, NumberFormat format);
    // The same with a text around the number ("▲ {by}", from the game's data), which outlives the label.
    using PatternFormat = std::string (*)(int64_t, const std::string& pattern);
    void set_number(int64_t value, PatternFormat format, const std::string& pattern);

private:
    struct Format {
        NumberFormat plain = nullptr;
        PatternFormat patterned = nullptr;
        const std::string* pattern = nullptr;
        bool operator==(const Format&) const = default;
        bool is_set() const { return plain || patterned; }
        std::string operator()(int64_t v) const { return plain ? plain(v) : patterned(v, *pattern); }
    };
    void _set_number(int64_t value, Format format);
    void _make_text() const;

    mutable std::string _text;
    mutable bool _pending = false;  // set while _number (or what _make makes) is not yet in _text
    mutable std::function<std::string()> _make;
    int64_t _number = 0;
    Format _number_format;          // what the text was last set through, if a number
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
    explicit RichTextLabel(std::string_view name = "RichTextLabel", std::string markup = {});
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
