#pragma once

#include "engine/Node.h"
#include "engine/SceneTree.h"

namespace platform {
class Browser;
class Console;
class DataDir;
class Haptics;
class HttpClient;
class Random;
}  // namespace platform

namespace game {

class CheckNConnection;
class Global;
class PlayerData;
struct Content;

// What a game hands to every node of its tree: the process-wide services and the platform.
class Services {
public:
    Global& global;
    const Content& content;
    platform::Random& random;
    platform::Console& console;
    platform::DataDir& data_dir;
    platform::HttpClient& http;
    platform::Browser& browser;
    platform::Haptics& haptics;
    PlayerData& profile;
    CheckNConnection& connection;
};

inline Services& services(const engine::Node& node) { return node.tree()->service<Services>(); }

}  // namespace game
