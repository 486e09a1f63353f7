#pragma once

#include "engine/Ui.h"
#include "game/content/PagesContent.h"

namespace game {

class EntryButton;

// A plainer guide entry: a heading and a body that it folds and unfolds, in the theme's own frame.
class VelqipediaEntryMessage : public engine::Control {
public:
    explicit VelqipediaEntryMessage(const GuideEntry& entry);
    std::string_view type_name() const override { return "VelqipediaEntryMessage"; }

private:
    engine::Panel* panel = nullptr;
    EntryButton* heading = nullptr;
    engine::RichTextLabel* entry_body = nullptr;

public:
    void toggle_entry();
    bool body_is_visible() const { return _body_is_visible; }

private:
    bool _body_is_visible = false;
};

}  // namespace game
