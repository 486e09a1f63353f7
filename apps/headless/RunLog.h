#pragma once

// A run log: everything a run took in, as the driver's own commands, so that a run can be played again to
// the same end. One JSON object per line; the first line is the header with the seed:
//
//     {"log":"velquor-run","version":1,"seed":7}
//     {"cmd":"press","path":"ButtonSkipLogin"}
//     …
//
// A recorded run is played offline in a fresh, empty data directory, as its replay will be: network
// answers and saved files are inputs the log does not hold. Only accepted input commands are logged,
// so a replay in which any line is refused did not come from this game playing that log.
//
// No renderer and nothing of the server here: the driver, the simulator and a server-side verifier
// link it alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NodeRef.h"
#include "engine/ui/Control.h"
#include "game/Game.h"
#include "game/content/Content.h"
#include "platform/Json.h"

namespace headless {

inline constexpr std::string_view RUN_LOG_FORMAT = "velquor-run";
inline constexpr int RUN_LOG_VERSION = 1;

struct RunLog {
    uint64_t seed = 0;
    std::string daily;  // the day of a daily challenge's run ("2026-12-30"); empty for any other run
    std::vector<platform::Json> commands;
};

std::string run_log_header(uint64_t seed);

// What a replay may cost at most, so that a hostile log cannot stall whoever replays it.
struct ReplayLimits {
    size_t max_bytes = 4u << 20;
    size_t max_commands = 100000;
    double max_virtual_seconds = 86400;  // the clock time all waits add up to
    double max_real_seconds = 5;
};

// Parses a log; nothing, with the reason and line number in error, when it is not one.
std::optional<RunLog> parse_run_log(std::string_view text, std::string* error, const ReplayLimits& limits = {});

struct ReplayResult {
    bool ok = false;
    std::string error;       // why the replay stopped, with the line number
    size_t commands = 0;     // commands played
    std::vector<int64_t> scores;  // the score of every run finished on the way, in order
    platform::Json state;    // the run state at the end, as the driver's state command answers it

    bool finished() const { return !scores.empty(); }
    int64_t score() const { return scores.empty() ? 0 : scores.back(); }
    // One line: {"ok":true,"finished":…,"score":…,"scores":[…],"commands":…,"state":{…}} or the error.
    platform::Json to_json() const;
};

class Driver;

// Where a daily challenge's log begins: a fresh game on that day, played without an account, at the start
// menu's Daily button. False, with the reason, when the game does not get there.
bool start_daily_run(Driver& driver, const std::string& day, std::string* error);

// Plays the log in a new game with the log's seed, offline, in a fresh data directory removed afterwards;
// a daily challenge's log from the start of that day's run.
ReplayResult replay(const RunLog& log, game::Content content, const ReplayLimits& limits = {});
ReplayResult replay(std::string_view text, game::Content content, const ReplayLimits& limits = {});

// A private, empty data directory for one recorded or replayed run, removed with it.
class ScratchDataDir {
public:
    ScratchDataDir();
    // Under parent instead of the temporary folder (a memory file system, where the saves a replay throws
    // away cost no disk flushes); the temporary folder when parent cannot be used.
    explicit ScratchDataDir(const std::filesystem::path& parent);
    ~ScratchDataDir();
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    const std::filesystem::path& path() const { return _path; }  // empty when none could be made

private:
    std::filesystem::path _path;
};

// Watches a game for the end popup and takes the score of each run as it finishes: the score is gone
// from the run state once the player leaves the end of the run.
class ScoreWatch {
public:
    explicit ScoreWatch(game::Game& game) : _game(game) {}
    void after_command();
    const std::vector<int64_t>& scores() const { return _scores; }

private:
    game::Game& _game;
    engine::NodeRef<engine::Control> _end_popup;
    bool _armed = true;
    std::vector<int64_t> _scores;
};

}  // namespace headless
