/*
 * Stores a scroll offset, tabs, a texture and a list of values, and calls _notify_changed once new
 * state is in place. Tab numbers count only the children that are controls, and _apply shows the
 * current one and hides the rest. A texture may be given as a function, which runs when the
 * texture is first read.
 */
#include "engine/ui/Containers.h"

namespace engine {

void ScrollContainer::set_scroll_vertical(int offset) {
    if (offset < 0) offset = 0;
    if (offset == _scroll) return;
    _scroll = offset;
    _notify_changed();
}

int TabContainer::tab_count() const {
    int n = 0;
    for (const auto& c : children())
        if (dynamic_cast<const Control*>(c.get())) ++n;
    return n;
}

// A missing or empty title falls back to the child's name; with no such child either, the result
// is empty.
std::string TabContainer::tab_title(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < _titles.size() && !_titles[static_cast<size_t>(index)].empty())
        return _titles[static_cast<size_t>(index)];
    int i = 0;
    for (const auto& c : children()) {
        if (!dynamic_cast<const Control*>(c.get())) continue;
        if (i++ == index) return c->name();
    }
    return {};
}

void TabContainer::set_tab_title(int index, std::string title) {
    if (index < 0) return;
    if (_titles.size() <= static_cast<size_t>(index)) _titles.resize(static_cast<size_t>(index) + 1);
    _titles[static_cast<size_t>(index)] = std::move(title);
    _notify_changed();
}

void TabContainer::set_current_tab(int index) {
    if (index < 0 || index >= tab_count() || index == _current) return;
    _current = index;
    // Visibility is updated before tab_changed fires, so handlers see the new page.
    _apply();
    _notify_changed();
    tab_changed.emit(index);
}

void TabContainer::_ready() { _apply(); }

void TabContainer::_apply() {
    int i = 0;
    for (const auto& c : children()) {
        if (auto* control = dynamic_cast<Control*>(c.get())) control->set_visible(i++ == _current);
    }
}

const std::string& TextureRect::texture() const {
    if (_make) {
        auto make = std::move(_make);
        _make = nullptr;
        _texture = make();
    }
    return _texture;
}

void TextureRect::set_texture(std::string texture) {
    // While a source is waiting, _texture is only an empty placeholder, so a match with it does
    // not mean the texture is unchanged.
    if (!_make && texture == _texture) return;
    _make = nullptr;
    _texture = std::move(texture);
    _notify_changed();
}

void TextureRect::set_texture_source(std::function<std::string()> make) {
    _make = std::move(make);
    _texture.clear();
    _notify_changed();
}

void Sparkline::set_values(std::vector<int64_t> values) {
    if (values == _values) return;
    _values = std::move(values);
    _notify_changed();
}

}  // namespace engine
