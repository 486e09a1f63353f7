#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/accounts/ProfileRecords.h"
#include "platform/Json.h"

#include <memory>

namespace engine {
class SceneTree;
}
namespace platform {
class Console;
class DataDir;
class DocumentClient;
struct CloudError;
struct StoredDocument;
}  // namespace platform

namespace game {

class Auth;
class Collection;

// The signed-in player's profile, the run score record, the avatars and the account's user id; and
// the local score file of the leaderboard screen. One per game, alive from start-up to exit.
class PlayerData {
public:
    PlayerData(engine::SceneTree& tree, platform::Console& console, platform::DataDir& data_dir, platform::DocumentClient& documents,
               Auth& auth);
    ~PlayerData();

    static constexpr std::string_view SCORE_FILE = "saveld.json";
    // A guest's name, title and avatar, kept as the run is (versioned, with a checksum).
    static constexpr std::string_view GUEST_FILE = "guest.json";
    static const std::vector<std::string_view>& profile_pictures();

    const int max_scores = 10;

    // The profile record as it stands; the others change it through the verbs below, each as the
    // player changes it (the profile page, the sign-up name, a Google sign-in's name, a finished run).
    const PlayerProfile& record() const { return player_data; }
    void set_player_name(std::string name) { player_data.player_name = std::move(name); }
    void set_player_title(std::string title) { player_data.player_title = std::move(title); }
    void set_icon_index(int64_t index) { player_data.icon_index = index; }
    // A run has ended with this score: one more run, and a new best is published.
    void count_finished_run(int64_t final_score);

    // The record has been read (or made) for the signed-in account.
    bool profile_loaded() const { return _profile_loaded; }
    // A sign-up is on its way: the next load makes the account's record instead of reading one.
    void expect_new_account() { _create_data = true; }
    bool new_account_expected() const { return _create_data; }

    void set_player_UID(std::string uid) { _player_UID = std::move(uid); }
    const std::string& get_player_UID() const { return _player_UID; }

    bool collections_open() const { return _profiles != nullptr; }
    void load_profile();
    void create_player_data();
    void load_player_data();
    void save_player_data();
    void update_highest_score();
    // The read answer's merge: each field of the record, in order, takes the stored value when there
    // is one. Also used for a profile that arrives through the phone's plugin.
    void merge_profile(const platform::Json& fields);
    // Back to a store that knows no account: at sign-out, and after a failed sign-up, so that no
    // account is served another's record or writes into another's documents.
    void reset();

    // Without an account, the name, title and avatar are the guest's own: written whenever the profile
    // page changes them, read back at start-up and after a sign-out. A file that is not a whole guest
    // profile of this game is set aside with one console line, and the defaults stay.
    void keep_guest_profile();
    void load_guest_profile();

    RunScore& generate_run_score(int64_t cash = 0);
    // The avatar's resource name; an index outside the twelve gives the first.
    std::string get_icon(int64_t index) const;

    // The local list lives on the leaderboard screen; these write it out and read it back.
    bool save_leaderboard();
    void load_leaderboard();

private:
    PlayerProfile player_data;
    RunScore run_score;
    bool _create_data = false;
    bool _profile_loaded = false;
    // The error handler of both collections.
    void _on_error(int code, const std::string& status, const std::string& message);
    void _open_collections();
    void _on_document_read(const platform::StoredDocument& doc);

    engine::SceneTree& _tree;
    platform::Console& _console;
    platform::DataDir& _data_dir;
    platform::DocumentClient& _documents;
    Auth& _auth;
    std::string _player_UID;
    bool _score_file_held = false;  // an unreadable score file that could not be set aside
    std::unique_ptr<Collection> _profiles, _leaderboard;
    int _error_retries = 0;    // refreshes asked for since the last good answer
    uint64_t _generation = 0;  // a reset makes every answer still on its way belong to nobody
};

}  // namespace game
