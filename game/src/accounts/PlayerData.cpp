#include "game/accounts/PlayerData.h"

#include <algorithm>

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "game/Calls.h"
#include "game/accounts/AccountCalls.h"
#include "game/accounts/Auth.h"
#include "game/accounts/Collection.h"
#include "game/accounts/HighScoreFile.h"
#include "game/accounts/LeaderBoardMenu.h"
#include "game/accounts/ScoreContainer.h"
#include "game/Services.h"
#include "game/content/Content.h"
#include "game/run/RunSave.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/DataDir.h"

namespace game {

using platform::Json;

namespace {

// The refresh-and-retry after a database error: at most this many in a row, each after a longer pause.
constexpr int MAX_ERROR_RETRIES = 3;
constexpr double FIRST_RETRY_PAUSE = 1.0;

LeaderboardRefresher* refresher(engine::SceneTree& tree) { return dynamic_cast<LeaderboardRefresher*>(tree.root()); }

LeaderBoardMenu* leaderboard_screen(engine::SceneTree& tree) {
    for (engine::Node* n : tree.members("leaderboard"))
        if (auto* s = dynamic_cast<LeaderBoardMenu*>(n)) return s;
    return nullptr;
}

}  // namespace

const std::vector<std::string_view>& PlayerData::profile_pictures() {
    static const std::vector<std::string_view> names = {"VQicon", "Alternate", "VQicon_Inverted", "VQiconPurple", "Diablo",    "Sludge",
                                                        "Wavy",   "Anarchy",   "GoldenGod",       "MoneyTalks",   "Nightmare", "USA"};
    return names;
}

PlayerData::PlayerData(engine::SceneTree& tree, platform::Console& console, platform::DataDir& data_dir,
                       platform::DocumentClient& documents, Auth& auth)
    : _tree(tree),
      _console(console),
      _data_dir(data_dir),
      _documents(documents),
      _auth(auth) {}

PlayerData::~PlayerData() = default;

void PlayerData::_open_collections() {
    // Opened once per account: however often load_profile runs, each answer runs each handler once.
    if (_profiles) return;
    _profiles = std::make_unique<Collection>(_documents, "player_profiles");
    _leaderboard = std::make_unique<Collection>(_documents, "leaderboard");
    for (Collection* c : {_profiles.get(), _leaderboard.get()}) {
        c->error.connect([this](int code, std::string status, std::string message) { _on_error(code, status, message); });
        c->get_document.connect([this](platform::StoredDocument doc) { _on_document_read(doc); });
        c->add_document.connect([this](platform::StoredDocument) { _error_retries = 0; });
        c->update_document.connect([this](platform::StoredDocument) { _error_retries = 0; });
    }
}

void PlayerData::load_profile() {
    if (_player_UID.empty()) return;
    _open_collections();
    if (_create_data) {
        _console.print("Creating Player Data!");
        create_player_data();
        _create_data = false;
    } else {
        load_player_data();
    }
}

void PlayerData::create_player_data() {
    if (!_profiles) return;
    _profile_loaded = true;
    const uint64_t generation = _generation;
    _profiles->add(_player_UID, player_data.to_fields(), [this, generation](const platform::CloudError* e) {
        // A failed creation must not let a later save write this record over a stored profile: the
        // next load reads what is there instead (and creates it only if nothing is).
        if (e && generation == _generation) _profile_loaded = false;
    });
}

void PlayerData::load_player_data() {
    if (!_profiles || _profile_loaded) return;
    _console.print("Loading player data.");
    const uint64_t generation = _generation;
    _profiles->get(_player_UID, [this, generation](const platform::CloudError* e) {
        // An account whose profile never reached the database gets one now.
        if (e && e->status == "NOT_FOUND" && generation == _generation && !_profile_loaded) create_player_data();
    });
}

void PlayerData::count_finished_run(int64_t final_score) {
    ++player_data.runs_completed;
    if (player_data.highest_score < final_score) {
        player_data.highest_score = final_score;
        update_highest_score();
    }
}

void PlayerData::save_player_data() {
    if (!_profiles) return;
    _profiles->update(_player_UID, player_data.to_fields());
}

void PlayerData::update_highest_score() {
    // Without the leaderboard collection there is nothing to publish, and so nothing to save or refresh.
    if (!_leaderboard) return;
    const uint64_t generation = _generation;
    _leaderboard->update(_player_UID, generate_run_score(player_data.highest_score).to_fields(),
                         [this, generation](const platform::CloudError* e) {
                             // Any answer ends the wait, an error or a time-out too; after a failure
                             // the sequence stops, so nothing is left half-done.
                             if (e || generation != _generation) return;
                             save_player_data();
                             if (auto* root = refresher(_tree)) root->refresh_leaderboard();
                         });
}

void PlayerData::merge_profile(const Json& fields) {
    if (!fields.is_object()) return;
    player_data.merge(fields);
    _profile_loaded = true;
    _tree.call_group<ProfilePage>("profile_page", [](ProfilePage& p) { p.update_profile_ui(); });
    _tree.call_group<TitleBarIcon>("titlebar", [](TitleBarIcon& bar) { bar.update_profile_icon(); });
    if (auto* root = refresher(_tree)) root->refresh_leaderboard();
}

void PlayerData::_on_document_read(const platform::StoredDocument& doc) {
    _error_retries = 0;
    // Only this account's own profile is merged.
    if (doc.id != _player_UID) return;
    merge_profile(doc.fields);
}

void PlayerData::_on_error(int code, const std::string& status, const std::string& message) {
    _console.print("Error Code: " + std::to_string(code) + " Status: " + status + " Message: " + message);
    if (_error_retries >= MAX_ERROR_RETRIES) {
        _console.print("The document database keeps failing: no more token refreshes after " + std::to_string(MAX_ERROR_RETRIES) +
                       " tries.");
        return;
    }
    // Refresh the token and, through the login screen, load again: bounded, and after a longer pause
    // each time.
    const double pause = FIRST_RETRY_PAUSE * static_cast<double>(1 << _error_retries);
    ++_error_retries;
    const uint64_t generation = _generation;
    _tree.create_timer(pause)->timeout.connect([this, generation] {
        if (generation == _generation && !_player_UID.empty()) _auth.refresh_auth();
    });
}

void PlayerData::keep_guest_profile() {
    if (!_player_UID.empty()) return;  // an account's profile lives in the cloud
    const Json guest = {{"player_name", player_data.player_name}, {"player_title", player_data.player_title}, {"icon_index", player_data.icon_index}};
    if (!_data_dir.write_atomic_soon(GUEST_FILE, seal_kept("velquor-guest", 1, guest)))
        _console.print("Could not write " + std::string(GUEST_FILE) + ": the guest profile on disk is an earlier one.");
}

void PlayerData::load_guest_profile() {
    auto text = _data_dir.exists(GUEST_FILE) ? _data_dir.read(GUEST_FILE) : std::nullopt;
    if (!text) return;
    const UnsealedRun unsealed = unseal_kept("velquor-guest", 1, *text);
    const PlayerProfile defaults;
    std::string problem = unsealed.problem;
    std::optional<std::string> name, title;
    std::optional<int64_t> icon;
    if (unsealed.run) {
        name = kept::text(*unsealed.run, "player_name", 64);
        title = kept::text(*unsealed.run, "player_title", 64);
        icon = kept::integer(*unsealed.run, "icon_index", 0, static_cast<int64_t>(profile_pictures().size()) - 1);
        const auto* services = _tree.find_service<Services>();
        const auto& titles = services ? services->content.pages.titles : std::vector<std::string>{};
        const bool known_title = title && (*title == defaults.player_title || std::find(titles.begin(), titles.end(), *title) != titles.end());
        const bool good_name = name && (*name == defaults.player_name || is_valid_player_name(*name));
        if (!good_name || !known_title || !icon) problem = "a value is missing or not one the profile page gives";
    }
    if (problem.empty()) {
        player_data.player_name = *name;
        player_data.player_title = *title;
        player_data.icon_index = *icon;
        return;
    }
    const auto moved = _data_dir.set_aside(GUEST_FILE, ".unreadable");
    _console.print(std::string(GUEST_FILE) + " is not a guest profile (" + problem + "): " +
                   (moved ? "kept as " + *moved : std::string("removed")) + "; the guest starts as VelqPlayer.");
    if (!moved) _data_dir.remove(GUEST_FILE);
}

void PlayerData::reset() {
    player_data = PlayerProfile{};
    run_score = RunScore{};
    _player_UID.clear();
    _create_data = false;
    _profile_loaded = false;
    _error_retries = 0;
    ++_generation;
    _profiles.reset();
    _leaderboard.reset();
    // A guest again: the guest's own name, title and avatar come back.
    load_guest_profile();
}

RunScore& PlayerData::generate_run_score(int64_t cash) {
    run_score.player_name = player_data.player_name;
    run_score.player_title = player_data.player_title;
    run_score.icon_index = player_data.icon_index;
    run_score.score = cash;
    return run_score;
}

std::string PlayerData::get_icon(int64_t index) const {
    const auto& names = profile_pictures();
    const size_t i = index >= 0 && static_cast<uint64_t>(index) < names.size() ? static_cast<size_t>(index) : 0;
    return "ProfilePictures/" + std::string(names[i]) + ".png";
}

bool PlayerData::save_leaderboard() {
    LeaderBoardMenu* screen = leaderboard_screen(_tree);
    if (!screen) {
        _console.print("No leaderboard screen: the local scores were not saved.");
        return false;
    }
    if (_score_file_held) {
        _console.print(std::string(SCORE_FILE) +
                       " holds rows that could not be read: it is left as it is, the local scores were not saved.");
        return false;
    }
    std::vector<HighScoreLine> lines;
    for (ScoreContainer* row : screen->local_rows()) lines.push_back(row->save());
    // Temp file, sync, rename: a crash mid-save leaves the previous list whole.
    if (!_data_dir.write_atomic(SCORE_FILE, write_high_score_lines(lines))) {
        _console.print("Could not write " + std::string(SCORE_FILE) + ": the previous local scores stay.");
        return false;
    }
    return true;
}

void PlayerData::load_leaderboard() {
    if (!_data_dir.exists(SCORE_FILE)) return;
    LeaderBoardMenu* screen = leaderboard_screen(_tree);
    if (!screen) return;
    const std::string file(SCORE_FILE);
    auto in = _data_dir.open(SCORE_FILE);
    HighScoreLoad loaded;
    if (in)
        loaded = read_high_score_file([&](char* buffer, size_t size) { return in->read(buffer, size); },
                                      static_cast<size_t>(std::max(max_scores, 0)));
    else
        loaded.read_error = true;
    if (loaded.read_error) _console.print("Could not read " + file + ": the local scores in it were not loaded.");
    if (loaded.skipped_count > 0) {
        std::string numbers;
        for (size_t n : loaded.skipped) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        if (loaded.skipped_count > loaded.skipped.size())
            numbers += " and " + std::to_string(loaded.skipped_count - loaded.skipped.size()) + " more";
        _console.print("Skipped line " + numbers + " of " + file + ": not a local score.");
    }

    screen->clear_local_rows();
    const std::string list_path = screen->local_list_path();
    bool lost_rows = loaded.read_error || loaded.skipped_count > 0;
    std::vector<HighScoreLine> kept;
    for (auto& line : loaded.rows) {
        // The file names a template and a place in the tree; only the local row and the local list are
        // ever accepted, so a changed file cannot build anything else anywhere else.
        if (line.filename != SCORE_ROW_TEMPLATE || line.parent != list_path) {
            _console.print("Skipped a local score for " + line.parent + ": it names no local list.");
            lost_rows = true;
            continue;
        }
        ScoreContainer& row = screen->append_local_row();
        row.restore(clean_run_name(line.user_name), line.score_value);
        kept.push_back(std::move(line));
    }
    _tree.call_group<ScoreContainer>("high_score", [](ScoreContainer& row) { row.load(); });

    // The next save would drop what was not understood: keep the file as it is for whoever can mend
    // it, and go on with a new one holding the rows that did load.
    if (!lost_rows) return;
    if (auto moved = _data_dir.set_aside(SCORE_FILE, ".unreadable")) {
        _console.print(file + " could not be read whole: kept as " + *moved + ", and a new one started.");
        if (!_data_dir.write_atomic(SCORE_FILE, write_high_score_lines(kept)))
            _console.print("Could not write " + file + ": the local scores are kept in " + *moved + ".");
    } else {
        _score_file_held = true;
        _console.print(file + " could not be read whole, nor be set aside: it is left as it is.");
    }
}

}  // namespace game
