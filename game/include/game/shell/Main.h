#pragma once

#include "engine/ui/Control.h"
#include "game/content/Content.h"

namespace game {

class BaseCity;

// The root screen: owns every screen and shows one at a time.
class Main : public engine::Control {
public:
    explicit Main(const Content& content);
    std::string_view type_name() const override { return "Main"; }

    BaseCity* city = nullptr;

protected:
    void _ready() override;
};

}  // namespace game
