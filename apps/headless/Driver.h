#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/Game.h"
#include "platform/CloudPlugin.h"
#include "platform/Json.h"
#include "platform/VirtualClock.h"

namespace headless {

struct Options {
    std::optional<uint64_t> seed;
    std::filesystem::path data_dir;
    bool offline = false;
    std::string probe_url;      // the connectivity probe's address; empty: the build setting
    double probe_timeout_seconds = game::CheckNConnection::PROBE_TIMEOUT;  // how long one probe may take
    double network_wait = 5.0;  // real seconds a wait may spend on requests in flight
    // Called with every input command the driver accepted, in order: what a run log records.
    std::function<void(const platform::Json&)> record;
    // The account service and the document database: roots in the emulators' layout, a project and a
    // key. Empty: FIREBASE_AUTH_EMULATOR_HOST / FIRESTORE_EMULATOR_HOST, else the build settings.
    std::string auth_url, firestore_url, project_id, api_key;
    bool read_environment = true;  // the emulator variables; tests that name their server turn it off
    bool android_plugin = false;   // play the Android build with a stand-in for its cloud plugin
    bool keep_run = true;          // keep the run in progress in the data directory, as a player's game does
};

// The commands that may move a game on: all but the reads (tree, state, log, chart), which a log leaves out.
bool is_input_command(std::string_view cmd);

// The game with no renderer, driven by one JSON command at a time on a virtual clock.
class Driver {
public:
    Driver(Options options, game::Content content);

    // Handles one line and returns the one-line answer. Never throws; nothing a line says crashes it.
    std::string handle_line(std::string_view line);
    // Answers every complete line of input that has arrived together (at the end of the input, a last
    // line with no newline too), each answer and a newline appended to answers, up to a quit; blank
    // lines are skipped. Returns the bytes taken. The run is kept once, after the last of these lines
    // rather than after each, so it is on disk before the caller writes their answers out.
    size_t handle_input(std::string_view input, bool end_of_input, std::string& answers);
    platform::Json handle(const platform::Json& command);
    // A control command on a control already found, as the same command with its path: bots that keep
    // their controls skip the path search. A recorded log holds the control's absolute path.
    platform::Json act(const std::string& cmd, engine::Control& control, const platform::Json& command = platform::Json::object());
    // The same for a caller in this process, without building an answer: empty when accepted, else why not.
    std::string act_quietly(const std::string& cmd, engine::Control& control, const platform::Json& command = platform::Json::object());
    bool finished() const { return _finished; }

    game::Game& game() { return *_game; }
    platform::VirtualClock& clock() { return *_clock; }

private:
    platform::Json _handle(const platform::Json& command);
    platform::Json _tree(const platform::Json& cmd);
    platform::Json _continue();
    platform::Json _chart(const platform::Json& cmd);
    std::optional<std::string> _handle_plain(std::string_view line);
    platform::Json _control_action(const std::string& cmd, const platform::Json& command);
    platform::Json _control_at(const std::string& cmd, std::string_view path, const platform::Json& command);
    std::string _control_refusal(const std::string& cmd, std::string_view path, const platform::Json& command);  // empty: done
    std::string _act(const std::string& cmd, engine::Control& control, const platform::Json& command);  // empty: accepted
    platform::Json _wait(double seconds);
    platform::Json _plugin_command(const platform::Json& command);
    void _settle_network();
    engine::Node* _resolve(engine::Node& root, std::string_view path, std::string* error);

    Options _options;
    platform::VirtualClock* _clock = nullptr;
    platform::ScriptedCloudPlugin* _plugin = nullptr;  // with android_plugin only
    std::unique_ptr<game::Game> _game;
    bool _finished = false;
};

// Where the driver's game sends its account and document requests; a refused emulator variable is
// described in problem.
platform::CloudEndpoints cloud_endpoints(const Options& options, std::string* problem = nullptr);

// Describes a node and its subtree as the driver's tree command answers it.
platform::Json describe_node(const engine::Node& node);
// The same description as JSON text, exactly as describe_node(node).dump() spells it, written without
// building the JSON value: the tree command is most of what a bot sends.
void write_node(const engine::Node& node, std::string& out);
// The run state the state command answers, as JSON text (written with few allocations) and as a value.
void write_state(game::Game& game, std::string& out);
platform::Json describe_state(game::Game& game);

}  // namespace headless
