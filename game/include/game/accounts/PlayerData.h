#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Json.h"

namespace engine {
class SceneTree;
}
namespace platform {
class Console;
class DataDir;
}  // namespace platform

namespace game {

// An ordered record of named values: the order is the order of the stored document and of a merge.
class Record {
public:
    using Field = std::pair<std::string, platform::Json>;
    explicit Record(std::vector<Field> fields) : _fields(std::move(fields)) {}

    // Asserts that the field exists: the records' field lists are fixed.
    platform::Json& operator[](std::string_view name);
    const platform::Json& operator[](std::string_view name) const;
    bool has(std::string_view name) const;
    std::string text(std::string_view name) const;
    int64_t integer(std::string_view name) const;

    const std::vector<Field>& fields() const { return _fields; }
    platform::Json to_json() const;  // an object (member order is not kept by the JSON type)

private:
    std::vector<Field> _fields;
};

// The signed-in player's profile, the run score record, the avatars and the account's user id; and
// the local score file of the leaderboard screen. One per game, alive from start-up to exit.
class PlayerData {
public:
    PlayerData(engine::SceneTree& tree, platform::Console& console, platform::DataDir& data_dir);

    static constexpr std::string_view SCORE_FILE = "saveld.json";
    static const std::vector<std::string_view>& profile_pictures();

    Record player_data;
    Record run_score;
    bool create_data = false;
    bool profile_loaded = false;
    int max_scores = 10;

    void set_player_UID(std::string uid) { _player_UID = std::move(uid); }
    const std::string& get_player_UID() const { return _player_UID; }

    // The document database comes with the online features: until then no collection is ever open.
    bool collections_open() const { return false; }
    void load_profile();
    void save_player_data();
    void update_highest_score();

    Record& generate_run_score(int64_t cash = 0);
    // The avatar's resource name; an index outside the twelve gives the first.
    std::string get_icon(int64_t index) const;

    // The local list lives on the leaderboard screen; these write it out and read it back.
    bool save_leaderboard();
    void load_leaderboard();

private:
    engine::SceneTree& _tree;
    platform::Console& _console;
    platform::DataDir& _data_dir;
    std::string _player_UID;
    bool _score_file_held = false;  // an unreadable score file that could not be set aside
};

}  // namespace game
