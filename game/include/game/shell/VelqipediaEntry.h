#pragma once

#include "engine/Ui.h"
#include "game/content/PagesContent.h"

namespace game {

class EntryButton;

// A guide entry in a coloured frame: a heading that folds and unfolds the body and its separator.
class VelqipediaEntry : public engine::Control {
public:
    explicit VelqipediaEntry(const GuideEntry& entry);
    std::string_view type_name() const override { return "VelqipediaEntry"; }

    const engine::Color border_color;

private:
    engine::Panel* panel = nullptr;
    EntryButton* heading = nullptr;
    engine::Panel* entry_separator = nullptr;
    engine::RichTextLabel* entry_body = nullptr;

public:
    void toggle_entry();
    bool body_is_visible() const { return _body_is_visible; }

protected:
    void _ready() override;

private:
    bool _body_is_visible = false;
};

}  // namespace game
