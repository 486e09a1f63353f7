#pragma once

#include "engine/ui/Control.h"
#include "game/content/Content.h"

namespace game {

// The first screen: shows nothing of its own and hands the whole tree over to a new root screen.
class Splash : public engine::Control {
public:
    explicit Splash(const Content& content) : Control("Splash"), _content(content) {}
    std::string_view type_name() const override { return "Splash"; }

protected:
    void _ready() override;

private:
    const Content& _content;
};

}  // namespace game
