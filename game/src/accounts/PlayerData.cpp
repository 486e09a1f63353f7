#include "game/accounts/PlayerData.h"

#include <algorithm>
#include <cassert>

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "game/accounts/HighScoreFile.h"
#include "game/accounts/LeaderBoardMenu.h"
#include "game/accounts/ScoreContainer.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/DataDir.h"

namespace game {

using platform::Json;

namespace {

std::vector<Record::Field> profile_fields() {
    std::vector<Record::Field> f = {
        {"version", "1.0.0"}, {"player_name", "VelqPlayer"}, {"player_title", "Affiliate"},      {"icon_index", 0}, {"highest_score", 0},
        {"times_reset", 0},   {"runs_completed", 0},         {"cities_traveled", Json::array()},
    };
    const char* flags[] = {"won_small_ball", "won_big_ball",   "won_all_ball",   "won_tweakers_cup",
                           "won_bossup_cup", "won_caviar_cup", "has_new_message"};
    for (const char* name : flags) f.emplace_back(name, false);
    f.emplace_back("new_message", "");
    const char* achievements[] = {"start_first_run",
                                  "hundred_runs_done",
                                  "watched_ad",
                                  "reset_fourtwenty_times",
                                  "score_saved",
                                  "loan_success",
                                  "loan_fail",
                                  "only_basic_messages",
                                  "viewed_credits",
                                  "viewed_velqipedia",
                                  "sold_for_loss",
                                  "traveled_all_cities",
                                  "everything_unlocked",
                                  "maxed_inventory",
                                  "debtless_day_two",
                                  "hundred_mil_reached",
                                  "bs_pro_failed",
                                  "bs_basic_succeeded",
                                  "fb_unlocked",
                                  "fb_fifty_owned",
                                  "fb_hundred_owned",
                                  "ld_sixtynine_owned",
                                  "betless_run_completed",
                                  "won_all_lottos",
                                  "won_all_horse_races",
                                  "vq_horse_failed"};
    for (const char* name : achievements) f.emplace_back(name, false);
    return f;
}

LeaderBoardMenu* leaderboard_screen(engine::SceneTree& tree) {
    for (engine::Node* n : tree.members("leaderboard"))
        if (auto* s = dynamic_cast<LeaderBoardMenu*>(n)) return s;
    return nullptr;
}

}  // namespace

Json& Record::operator[](std::string_view name) {
    for (auto& [k, v] : _fields)
        if (k == name) return v;
    assert(!"no such field in the record");
    return _fields.front().second;
}

const Json& Record::operator[](std::string_view name) const { return const_cast<Record&>(*this)[name]; }

bool Record::has(std::string_view name) const {
    for (const auto& f : _fields)
        if (f.first == name) return true;
    return false;
}

std::string Record::text(std::string_view name) const {
    const Json& v = (*this)[name];
    return v.is_string() ? v.get<std::string>() : std::string{};
}

int64_t Record::integer(std::string_view name) const {
    const Json& v = (*this)[name];
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
    return 0;
}

Json Record::to_json() const {
    Json j = Json::object();
    for (const auto& [k, v] : _fields) j[k] = v;
    return j;
}

const std::vector<std::string_view>& PlayerData::profile_pictures() {
    static const std::vector<std::string_view> names = {"VQicon", "Alternate", "VQicon_Inverted", "VQiconPurple", "Diablo",    "Sludge",
                                                        "Wavy",   "Anarchy",   "GoldenGod",       "MoneyTalks",   "Nightmare", "USA"};
    return names;
}

PlayerData::PlayerData(engine::SceneTree& tree, platform::Console& console, platform::DataDir& data_dir)
    : player_data(profile_fields()),
      run_score({{"player_name", ""}, {"player_title", ""}, {"icon_index", 0}, {"score", 0}}),
      _tree(tree),
      _console(console),
      _data_dir(data_dir) {}

void PlayerData::load_profile() {
    // The profile documents come with the online features; nothing may look loaded before then.
    _console.print("No document database yet: the profile of " + std::string(_player_UID.empty() ? "nobody" : "this account") +
                   " was not loaded.");
}

void PlayerData::save_player_data() {
    if (!collections_open()) return;
}

void PlayerData::update_highest_score() {
    // Without the leaderboard collection there is nothing to publish, and so nothing to save or refresh.
    if (!collections_open()) return;
}

Record& PlayerData::generate_run_score(int64_t cash) {
    run_score["player_name"] = player_data["player_name"];
    run_score["player_title"] = player_data["player_title"];
    run_score["icon_index"] = player_data["icon_index"];
    run_score["score"] = cash;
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
        _console.print(std::string(SCORE_FILE) + " holds rows that could not be read: it is left as it is, the local scores were not saved.");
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
    const std::string list_path = engine::node_path(*screen->high_scores);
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
        row.user_name = clean_run_name(line.user_name);
        row.score_value = line.score_value;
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
