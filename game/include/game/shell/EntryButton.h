#pragma once

#include "engine/ui/Button.h"

namespace game {

// The heading of a guide entry: a button that its entry listens to.
class EntryButton : public engine::Button {
public:
    explicit EntryButton(std::string name = "EntryButton", std::string text = {}) : Button(std::move(name), std::move(text)) {}
    std::string_view type_name() const override { return "EntryButton"; }
};

}  // namespace game
