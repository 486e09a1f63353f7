#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Signal.h"
#include "engine/ui/Control.h"

namespace engine {

class VBoxContainer : public Control {
public:
    explicit VBoxContainer(std::string_view name = "VBoxContainer") : Control(name) {}
    std::string_view type_name() const override { return "VBoxContainer"; }
};

class HBoxContainer : public Control {
public:
    explicit HBoxContainer(std::string_view name = "HBoxContainer") : Control(name) {}
    std::string_view type_name() const override { return "HBoxContainer"; }
};

class GridContainer : public Control {
public:
    explicit GridContainer(std::string_view name = "GridContainer", int columns = 2) : Control(name), _columns(columns) {}
    std::string_view type_name() const override { return "GridContainer"; }
    int columns() const { return _columns; }

private:
    int _columns;
};

class CenterContainer : public Control {
public:
    explicit CenterContainer(std::string_view name = "CenterContainer") : Control(name) {}
    std::string_view type_name() const override { return "CenterContainer"; }
};

// Scrolls its content; the vertical offset is state a renderer applies.
class ScrollContainer : public Control {
public:
    explicit ScrollContainer(std::string_view name = "ScrollContainer") : Control(name) {}
    std::string_view type_name() const override { return "ScrollContainer"; }
    int scroll_vertical() const { return _scroll; }
    void set_scroll_vertical(int offset);

private:
    int _scroll = 0;
};

// Each child is one tab; only the current one is shown.
class TabContainer : public Control {
public:
    explicit TabContainer(std::string_view name = "TabContainer") : Control(name) {}
    std::string_view type_name() const override { return "TabContainer"; }
    int current_tab() const { return _current; }
    void set_current_tab(int index);  // emits tab_changed when it changes
    int tab_count() const;
    std::string tab_title(int index) const;
    void set_tab_title(int index, std::string title);
    Signal<int> tab_changed;

protected:
    void _ready() override;

private:
    void _apply();
    int _current = 0;
    std::vector<std::string> _titles;
};

// A drawn box: background, border and corners come from its style.
class Panel : public Control {
public:
    explicit Panel(std::string_view name = "Panel") : Control(name) {}
    std::string_view type_name() const override { return "Panel"; }
};

// An image by resource name ("ProfilePictures/1.png"); renderers resolve the name.
class TextureRect : public Control {
public:
    explicit TextureRect(std::string_view name = "TextureRect", std::string texture = {})
        : Control(name), _texture(std::move(texture)) {}
    std::string_view type_name() const override { return "TextureRect"; }
    const std::string& texture() const;
    void set_texture(std::string texture);
    // A picture drawn from data (the end of a run's chart), made when something first reads it: a run
    // that nobody looks at (a simulated one) never draws it.
    void set_texture_source(std::function<std::string()> make);

private:
    mutable std::string _texture;
    mutable std::function<std::string()> _make;
};

// A small line chart of a series, oldest first (an item's prices over a run). Renderers scale it to their
// box; the numbers stay whole, as the game's money is.
class Sparkline : public Control {
public:
    explicit Sparkline(std::string_view name = "Sparkline") : Control(name) {}
    std::string_view type_name() const override { return "Sparkline"; }
    const std::vector<int64_t>& values() const { return _values; }
    void set_values(std::vector<int64_t> values);

private:
    std::vector<int64_t> _values;
};

}  // namespace engine
