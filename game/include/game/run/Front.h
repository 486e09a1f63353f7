#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/NodeRef.h"
#include "engine/Signal.h"
#include "engine/ui/Control.h"
#include "game/run/RunScreens.h"

namespace engine {
class SceneTree;
}

namespace game {

// What is on screen: the screens the run calls back into, the screen in front, the open row, who takes
// the back action and who hears the connectivity probe succeed. One per game, beside the run; every
// reference is weak, because screens are built again while the game lives on. Screens tell it what they
// are and what they opened through the verbs below; nobody else keeps these.
class Front {
public:
    explicit Front(engine::SceneTree& tree);
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // The city screen and its district register themselves when built.
    CityScreen* city() const { return _city.get(); }
    District* district() const { return _district.get(); }
    void set_city(CityScreen& city) { _city = engine::NodeRef<CityScreen>(&city); }
    void set_district(District& district) { _district = engine::NodeRef<District>(&district); }

    // The one open row: opening a row closes the one open before it.
    MarketRow* current_item() const { return _current_item.get(); }
    void open_item(MarketRow& row);
    void close_current_item();

    // The screen in front. An overlay over it (credits, the feedback page) leaves it in place.
    engine::Control* current_scene() const { return _current_scene.get(); }
    void set_current_scene(engine::Control& scene) { _current_scene = engine::NodeRef<engine::Control>(&scene); }
    void set_current_scene(const engine::NodeRef<engine::Control>& scene) { _current_scene = scene; }

    // A probe reached the network once this game: the sign-in screen's record of it.
    bool has_internet() const { return _has_internet; }
    void note_internet() { _has_internet = true; }

    // The back action: exactly one handler is bound at a time; binding replaces the previous one.
    engine::Signal<> go_back;
    void connect_back_button(engine::Node& node, std::string function, std::function<void()> handler);
    void raise_go_back() { go_back.emit(); }
    engine::Node* back_node() const { return _back_node.get(); }
    const std::string& back_function() const { return _back_function; }
    // What an overlay keeps when it opens, to hand the back action back to whatever had it.
    struct BackBinding {
        engine::NodeRef<engine::Node> node;
        std::string function;
        std::function<void()> handler;
    };
    BackBinding back_binding() const { return {_back_node, _back_function, _back_handler}; }
    bool restore_back_binding(const BackBinding& binding);  // false when its node is gone
    // An overlay closing: the binding it found when it opened, while that control is still shown (the
    // end popup, the feedback page, an open row); else the screen in front takes the back action.
    void hand_back_action(const BackBinding& saved);

    // The connectivity monitor's one bound success handler; binding replaces the previous one.
    void set_connection_monitor(engine::Signal<>& connection_success) { _connection_success = &connection_success; }
    void connect_cnc_success(engine::Node& node, std::string function, std::function<void()> handler);
    engine::Node* connection_node() const { return _connection_node.get(); }
    const std::string& connection_function() const { return _connection_function; }

private:
    engine::NodeRef<CityScreen> _city;
    engine::NodeRef<District> _district;
    engine::NodeRef<MarketRow> _current_item;
    engine::NodeRef<engine::Control> _current_scene;
    bool _has_internet = false;

    engine::NodeRef<engine::Node> _back_node;
    std::string _back_function;
    std::function<void()> _back_handler;
    uint64_t _back_connection = 0;

    engine::Signal<>* _connection_success = nullptr;
    engine::NodeRef<engine::Node> _connection_node;
    std::string _connection_function;
    uint64_t _cnc_connection = 0;
};

}  // namespace game
