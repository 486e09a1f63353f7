#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Clock.h"
#include "engine/SceneTree.h"
#include "game/BuildSettings.h"
#include "game/Services.h"
#include "game/accounts/Auth.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/DailyChallenge.h"
#include "game/accounts/PlayerData.h"
#include "game/content/Content.h"
#include "game/run/Global.h"
#include "platform/AccountClient.h"
#include "platform/Browser.h"
#include "platform/CloudEndpoints.h"
#include "platform/CloudPlugin.h"
#include "platform/DocumentClient.h"
#include "platform/Console.h"
#include "platform/DataDir.h"
#include "platform/Haptics.h"
#include "platform/HttpClient.h"
#include "platform/Random.h"

namespace game {

// What a target hands the game: its clock and its outside services.
struct Platform {
    std::unique_ptr<engine::Clock> clock;
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<platform::Browser> browser;
    std::unique_ptr<platform::Haptics> haptics;
    std::filesystem::path data_dir;
    std::optional<uint64_t> seed;
    std::string probe_url;  // empty: the build setting
    double probe_timeout_seconds = CheckNConnection::PROBE_TIMEOUT;  // how long one probe may take
    // Where the account service and the document database are.
    platform::CloudEndpoints cloud = platform::CloudEndpoints::from(platform::CloudSettings::from_build());
    std::unique_ptr<platform::CloudPlugin> plugin;  // null: a desktop's (none)
    Links links = Links::from_build();
    // A player's game keeps its run in progress in the data directory; a simulation of many runs does not.
    bool keep_run = true;
};

// One game: the process-wide services, the platform, and the scene tree they serve. Many games can
// live in one process (tests, benchmarks, simulations); nothing here is global.
class Game {
public:
    Game(Platform platform, Content content);
    Game(Platform platform, std::unique_ptr<const Content> content);
    ~Game();

    // Builds the screens and puts the first one in front.
    void start();

    engine::SceneTree& tree() { return _tree; }
    Global& global() { return _global; }
    Front& front() { return _front; }
    PlayerData& player_data() { return _player_data; }
    CheckNConnection& connection() { return _connection; }
    Services& services() { return _services; }
    platform::Console& console() { return _console; }
    platform::Random& random() { return _random; }
    platform::HttpClient& http() { return *_platform.http; }
    platform::Haptics& haptics() { return *_platform.haptics; }
    platform::Browser& browser() { return *_platform.browser; }
    platform::AccountClient& accounts() { return *_accounts; }
    platform::DocumentClient& documents() { return *_documents; }
    platform::CloudPlugin& plugin() { return *_platform.plugin; }
    Auth& auth() { return _auth; }
    DailyChallenge& daily() { return _daily; }
    const Content& content() const { return _content; }
    const engine::Clock& clock() const { return *_platform.clock; }

    // Input, each one event with every call it queues.
    void back();
    void quit();
    void key(const std::string& name, bool pressed = true);
    void touch(double x, double y, bool pressed);
    void resize(double width, double height);  // the screen's new size, from the renderer
    bool quit_requested() const { return _tree.quit_was_requested(); }

    // Delivers network answers that have arrived, waiting at most max_wait seconds for one.
    void poll_network(double max_wait = 0);

private:
    Platform _platform;
    std::unique_ptr<const Content> _owned_content;
    const Content& _content;
    platform::Console _console;
    platform::Random _random;
    engine::SceneTree _tree;
    platform::DataDir _data_dir;
    std::unique_ptr<platform::AccountClient> _accounts;
    std::unique_ptr<platform::DocumentClient> _documents;
    Auth _auth;
    Front _front;
    Global _global;
    PlayerData _player_data;
    CheckNConnection _connection;
    DailyChallenge _daily;
    Services _services;
};

}  // namespace game
