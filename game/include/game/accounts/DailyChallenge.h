#pragma once

// The daily challenge: one run a day that every player plays from the same seed, whose score the server
// accepts only after playing the run's input log again itself. This side seeds the run, records the
// player's inputs on the city screen as a run log, keeps the streak of days played, posts the finished
// run and fetches the day's board.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/InputObserver.h"
#include "engine/Signal.h"
#include "game/content/ShellTexts.h"
#include "platform/CloudEndpoints.h"

namespace engine {
class Node;
class SceneTree;
}  // namespace engine
namespace platform {
class AccountClient;
class Console;
class DataDir;
class HttpClient;
class Random;
}  // namespace platform

namespace game {

class Front;
class Global;

// "2026-12-30": the day in UTC of a time in seconds since 1970.
std::string utc_day(int64_t unix_seconds);
// A day written as utc_day writes it, from 2000 to 2999.
bool is_day(std::string_view day);
std::string previous_day(std::string_view day);  // of a valid day
// The seed of a day's run, the same for every player and in every build.
uint64_t daily_seed(std::string_view day);

struct DailyEntry {
    int64_t rank = 0;
    std::string player_name, player_title;
    int64_t icon_index = 0;
    int64_t score = 0;
};

// The day's top scores and the player's own place, as the server answers them.
struct DailyBoard {
    std::string day;
    std::vector<DailyEntry> top;
    int64_t players = 0;
    std::optional<int64_t> rank, score;  // the player's, when signed in and on the board
    std::string uid;                      // whose rank and score those are
};

class DailyChallenge : public engine::InputObserver {
public:
    static constexpr const char* STREAK_FILE = "daily.json";
    static constexpr size_t MAX_LOG_BYTES = 1u << 20;  // what the server reads at most
    // Where velquor-cloud answers, under the root of the document database.
    static constexpr std::string_view API = "/velquor/daily/v1/";

    DailyChallenge(engine::SceneTree& tree, Global& run, const Front& front, platform::Random& random, platform::DataDir& data_dir,
                   platform::HttpClient& http, platform::AccountClient& accounts, platform::CloudEndpoints endpoints,
                   platform::Console& console, const ShellTexts& texts);
    ~DailyChallenge() override;
    DailyChallenge(const DailyChallenge&) = delete;
    DailyChallenge& operator=(const DailyChallenge&) = delete;

    // Today in UTC; a fixed day once set (tests, and the verifier replaying a posted run).
    std::string today() const;
    void set_today(std::string day) { _today = std::move(day); }

    // Days in a row, up to today or yesterday, on which a daily run was finished here.
    int streak() const;
    bool played_today() const;
    // Today's run is on today's board: posted here, or the board says so (another device, a reload).
    // A second run of the day could not be posted.
    bool posted_today() const;

    // Starts today's run: the run restarts from the day's seed and recording begins. The caller then
    // shows the city.
    void start();
    // The run in progress is a daily run not yet finished.
    bool active() const;
    const std::string& day() const { return _day; }
    const std::string& log_text() const { return _log; }  // the run log so far

    // A finished run would be posted: someone is signed in to a database that has the daily service.
    bool can_post() const;

    enum class Post { None, Sending, Posted, Refused, Failed };
    Post post_state() const { return _post; }
    const std::string& post_message() const { return _post_message; }

    // Asks the server for today's board; changed fires when it arrives.
    void load_board();
    const DailyBoard& board() const { return _board; }
    // The board's rank of the player signed in now (the board may still be another account's).
    std::optional<int64_t> own_rank() const;
    bool board_loaded() const { return _board_loaded; }
    const std::string& board_error() const { return _board_error; }

    // The streak, the post or the board changed.
    engine::Signal<> changed;

    // The address of one of the daily service's calls; empty when the database has no such service.
    std::string url(std::string_view call) const;

    void input_taken(const engine::InputNote& note) override;
    void input_done() override;

private:
    engine::Node* _city() const;
    bool _in_city(const engine::Node* node) const;
    void _append(const std::string& line);
    void _finish();
    void _post_run();
    void _record_day_played();

    const ShellTexts& _texts;  // what a post and the board say, from the content
    engine::SceneTree& _tree;
    Global& _run;
    const Front& _front;  // where the city is and who holds the back action
    platform::Random& _random;
    platform::DataDir& _data_dir;
    platform::HttpClient& _http;
    platform::AccountClient& _accounts;
    platform::CloudEndpoints _endpoints;
    platform::Console& _console;
    std::string _today;

    std::string _day;  // of the daily run being played or last played
    uint64_t _run_number = 0;
    bool _recording = false;
    bool _overflow = false;
    std::string _log;
    size_t _line_start = std::string::npos;  // where the line of the input now running begins
    const engine::InputEvent* _key = nullptr;  // the key now running, to see whether anything took it
    Post _post = Post::None;
    std::string _posted_uid;  // who made the last post that was taken
    std::string _post_message;
    DailyBoard _board;
    bool _board_loaded = false;
    std::string _board_error;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace game
