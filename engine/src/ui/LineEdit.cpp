/*
 * Holds an edit field's text and settings. type, enter and blur stand for the user's input and
 * emit signals; the setters only store a change and call _notify_changed.
 */
#include "engine/ui/LineEdit.h"

namespace engine {

LineEdit::LineEdit(std::string_view name, std::string text) : Control(name), _text(std::move(text)) {}

void LineEdit::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    _notify_changed();
}

void LineEdit::set_placeholder(std::string placeholder) {
    if (placeholder == _placeholder) return;
    _placeholder = std::move(placeholder);
    _notify_changed();
}

void LineEdit::set_secret(bool secret) {
    if (secret == _secret) return;
    _secret = secret;
    _notify_changed();
}

void LineEdit::set_editable(bool editable) {
    if (editable == _editable) return;
    _editable = editable;
    _notify_changed();
}

void LineEdit::type(std::string text) {
    if (_max_length > 0) {
        // The limit counts characters, as a browser's field does, and never cuts one in half.
        size_t characters = 0, cut = 0;
        for (; cut < text.size(); ++cut) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: with a
            // limit of 2, aéb is cut after three bytes to aé.
            if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
            if (characters == static_cast<size_t>(_max_length)) break;
            ++characters;
        }
        text.resize(cut);
    }
    set_text(std::move(text));
    // The parameter was moved from above, so the signal passes _text; it fires even if the text
    // stayed the same.
    text_changed.emit(_text);
}

void LineEdit::enter() { text_entered.emit(_text); }

void LineEdit::blur() { focus_exited.emit(); }

}  // namespace engine
