#include "game/shell/Splash.h"

#include "engine/SceneTree.h"
#include "game/shell/Main.h"

namespace game {

void Splash::_ready() {
    // After this event: the splash may not replace the tree while it is still being made ready.
    const Content& content = _content;
    tree()->change_root_deferred([&content] { return std::make_unique<Main>(content); });
}

}  // namespace game
