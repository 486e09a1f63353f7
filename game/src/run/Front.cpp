/*
 * Tracks the open market row and binds one handler at a time to the back request and one to the
 * connection-success signal. Nodes are held through references that are looked up before use,
 * since a screen may be gone by then. A new back binding replaces the old one and is remembered,
 * so that it can be saved and later handed back.
 */
#include "game/run/Front.h"

#include "engine/SceneTree.h"

namespace game {

Front::Front(engine::SceneTree& tree) {
    // The phone's back request reaches the one bound handler through go_back.
    tree.back_requested.connect([this] { raise_go_back(); });
}

void Front::open_item(MarketRow& row) {
    if (MarketRow* open = _current_item.get()) open->close_buttons();
    _current_item = engine::NodeRef<MarketRow>(&row);
}

void Front::close_current_item() {
    if (MarketRow* open = _current_item.get()) open->close_buttons();
}

void Front::connect_back_button(engine::Node& node, std::string function, std::function<void()> handler) {
    // Without this the earlier handler would still run, and one back request would trigger two
    // actions.
    if (_back_connection) go_back.disconnect(_back_connection);
    _back_node = engine::NodeRef<engine::Node>(&node);
    _back_function = std::move(function);
    // Copied before the move below; restore_back_binding needs a handler it can connect again.
    _back_handler = handler;
    _back_connection = go_back.connect(node, std::move(handler));
}

void Front::hand_back_action(const BackBinding& saved) {
    auto* control = dynamic_cast<engine::Control*>(saved.node.get());
    // A hidden, vanished or non-control node falls through to the current screen's own binding.
    if (control && control->is_visible_in_tree() && restore_back_binding(saved)) return;
    if (auto* front = dynamic_cast<Screen*>(_current_scene.get())) front->connect_back_button();
}

bool Front::restore_back_binding(const BackBinding& binding) {
    engine::Node* node = binding.node.get();
    if (!node || !binding.handler) return false;
    connect_back_button(*node, binding.function, binding.handler);
    return true;
}

void Front::connect_cnc_success(engine::Node& node, std::string function, std::function<void()> handler) {
    if (!_connection_success) return;
    if (_cnc_connection) _connection_success->disconnect(_cnc_connection);
    _connection_node = engine::NodeRef<engine::Node>(&node);
    _connection_function = std::move(function);
    _cnc_connection = _connection_success->connect(node, std::move(handler));
}

}  // namespace game
