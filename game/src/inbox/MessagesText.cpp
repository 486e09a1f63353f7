/*
 * Looks up message texts by name, giving a shared empty list for unknown names.
 */
#include "game/inbox/MessagesText.h"

namespace game {

const std::vector<std::string>& MessagesText::list(const std::string& name) const {
    // Static, so the returned reference outlives the call.
    static const std::vector<std::string> none;
    auto it = _lists.find(name);
    return it == _lists.end() ? none : it->second;
}

}  // namespace game
