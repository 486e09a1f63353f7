/*
 * Holds a label's text, which may be given outright, as a number with a format, or as a function.
 * The last two normally just mark the text as pending, and _make_text builds it when it is needed.
 * The rest parses colour tags into coloured spans, which RichTextLabel keeps in step with its
 * markup.
 */
#include "engine/ui/Label.h"

namespace engine {

Label::Label(std::string_view name, std::string text) : Control(name), _text(std::move(text)) {}

void Label::set_text(std::string text) {
    // Pending text is built first, while its format or function is still set, so the comparison
    // below is against the real text.
    if (_pending) _make_text();
    _number_format = {};
    if (text == _text) return;
    _text = std::move(text);
    _notify_changed();
}

void Label::set_number(int64_t value, NumberFormat format) { _set_number(value, Format{format, nullptr, nullptr}); }

// Only the address of pattern is kept, so the string must stay alive as long as the label may
// format with it.
void Label::set_number(int64_t value, PatternFormat format, const std::string& pattern) {
    _set_number(value, Format{nullptr, format, &pattern});
}

void Label::_set_number(int64_t value, Format format) {
    if (_number_format == format && _number == value) return;
    // The same text as before (another route to it) changes nothing a renderer would see.
    const bool same = !_pending && !_number_format.is_set() && format(value) == _text;
    _number = value;
    _number_format = format;
    if (_make) _make = nullptr;
    _pending = !same;
    if (!same) _notify_changed();
}

void Label::set_text_from(std::function<std::string()> make) {
    _number_format = {};
    _make = std::move(make);
    _pending = true;
    _notify_changed();
}

void Label::_make_text() const {
    _pending = false;
    if (!_make) {
        _text = _number_format(_number);
        return;
    }
    // Moved out first, so the function runs once and is released afterwards.
    auto make = std::move(_make);
    _make = nullptr;
    _text = make();
}

// For example, a[color=red]b[/color]c gives a without a colour, b in red and c without a colour.
// Tags nest, and closing one returns to the colour outside it.
std::vector<TextSpan> parse_color_markup(std::string_view markup) {
    std::vector<TextSpan> spans;
    std::vector<Color> stack;
    std::string run;
    auto flush = [&] {
        if (run.empty()) return;
        std::optional<Color> color = stack.empty() ? std::nullopt : std::optional<Color>(stack.back());
        // Neighbouring runs of one colour are joined, so closing red and opening it again at once
        // leaves one span.
        if (!spans.empty() && spans.back().color == color) {
            spans.back().text += run;
        } else {
            spans.push_back(TextSpan{run, color});
        }
        run.clear();
    };
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '[') {
            size_t close = markup.find(']', i);
            if (close != std::string_view::npos) {
                std::string_view tag = markup.substr(i + 1, close - i - 1);
                if (tag.starts_with("color=")) {
                    if (auto c = Color::parse(tag.substr(6))) {
                        flush();
                        stack.push_back(*c);
                        i = close + 1;
                        continue;
                    }
                } else if (tag == "/color" && !stack.empty()) {
                    flush();
                    stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unclosed bracket, an unknown tag or colour, or a closing tag with nothing open is
        // kept as plain text.
        run += markup[i];
        ++i;
    }
    flush();
    return spans;
}

RichTextLabel::RichTextLabel(std::string_view name, std::string markup)
    : Control(name), _markup(std::move(markup)), _spans(parse_color_markup(_markup)) {}

void RichTextLabel::set_markup(std::string markup) {
    if (markup == _markup) return;
    _markup = std::move(markup);
    _spans = parse_color_markup(_markup);
    _notify_changed();
}

void RichTextLabel::append_markup(std::string_view markup) { set_markup(_markup + std::string(markup)); }

void RichTextLabel::clear() { set_markup({}); }

std::string RichTextLabel::text() const {
    std::string out;
    for (const auto& s : _spans) out += s.text;
    return out;
}

}  // namespace engine
