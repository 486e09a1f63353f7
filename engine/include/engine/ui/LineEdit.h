#pragma once

#include <string>

#include "engine/Signal.h"
#include "engine/ui/Control.h"

namespace engine {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string_view name = "LineEdit", std::string text = {});
    std::string_view type_name() const override { return "LineEdit"; }

    const std::string& text() const { return _text; }
    void set_text(std::string text);  // by code: no text_changed, as in a toolkit
    const std::string& placeholder() const { return _placeholder; }
    void set_placeholder(std::string placeholder);
    bool secret() const { return _secret; }
    void set_secret(bool secret);
    int max_length() const { return _max_length; }
    void set_max_length(int max_length) { _max_length = max_length; }
    bool editable() const { return _editable; }
    void set_editable(bool editable);
    bool is_disabled() const override { return !_editable; }

    // What the player does.
    void type(std::string text);  // replaces the text and emits text_changed
    void enter();                 // emits text_entered
    void blur();                  // emits focus_exited

    Signal<std::string> text_changed;
    Signal<std::string> text_entered;
    Signal<> focus_exited;

private:
    std::string _text, _placeholder;
    bool _secret = false, _editable = true;
    int _max_length = 0;
};

// A multi-line field; the same model without the enter action.
class TextEdit : public LineEdit {
public:
    explicit TextEdit(std::string_view name = "TextEdit", std::string text = {}) : LineEdit(name, std::move(text)) {}
    std::string_view type_name() const override { return "TextEdit"; }
};

}  // namespace engine
