#include "game/shell/Main.h"

#include "game/Services.h"
#include "game/market/BaseCity.h"
#include "game/run/Global.h"

namespace game {

Main::Main(const Content& content) : Control("Main") {
    set_variant("root");
    city = &add<BaseCity>(content);
}

void Main::_ready() {
    auto& g = services(*this).global;
    g.ready_global();
    // Until the start menu exists the city screen is the screen in front.
    g.current_scene = engine::NodeRef<engine::Control>(city);
    city->connect_back_button();
}

}  // namespace game
