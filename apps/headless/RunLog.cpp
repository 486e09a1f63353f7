/*
 * Turns the text of a run log into a seed and a command list, then plays that list through a
 * headless driver and collects the scores and final state. The parser checks the log's shape
 * before a game is built; the replay then stops at the first refused command or exceeded time
 * limit and reports its line. A scratch directory holds the game's data while the driver lives,
 * and a score watch looks at the game after each accepted command, since a finished run's score
 * has to be read while the end popup is up.
 */
#include "RunLog.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "Driver.h"
#include "engine/NodePath.h"
#include "game/accounts/DailyChallenge.h"

namespace headless {

using platform::Json;

namespace {

std::string at_line(size_t number, const std::string& what) { return "line " + std::to_string(number) + ": " + what; }

}  // namespace

ScratchDataDir::ScratchDataDir() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "velquor-run-XXXXXX").string();
    if (ec) pattern = "/tmp/velquor-run-XXXXXX";
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real directory name
    // afterwards. On failure _path stays empty, which callers test for.
    if (mkdtemp(pattern.data())) _path = pattern;
}

ScratchDataDir::ScratchDataDir(const std::filesystem::path& parent) {
    std::string pattern = (parent / "velquor-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
        _path = pattern;
    } else {
        // The swap takes over the fallback's directory and leaves it an empty path, so its
        // destructor at the end of this block removes nothing.
        ScratchDataDir fallback;
        std::swap(_path, fallback._path);
    }
}

ScratchDataDir::~ScratchDataDir() {
    std::error_code ec;
    // The error_code overload keeps a file system error from being thrown out of the destructor.
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

std::string run_log_header(uint64_t seed) {
    return Json{{"log", RUN_LOG_FORMAT}, {"version", RUN_LOG_VERSION}, {"seed", seed}}.dump();
}

// Reads line by line: the first non-blank line must be the header, and each later one an input
// command. One bad line rejects the whole log, so a caller never gets half a command list.
std::optional<RunLog> parse_run_log(std::string_view text, std::string* error, const ReplayLimits& limits) {
    auto failed = [&](std::string why) -> std::optional<RunLog> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (text.size() > limits.max_bytes) return failed("the log is longer than " + std::to_string(limits.max_bytes) + " bytes");
    RunLog log;
    bool header = false;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline still counts: "a\nb" yields "a", then "b", and then text
        // is empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines are skipped, so an error names the line's place in the text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        auto parsed = platform::parse_json(line);
        if (!parsed || !parsed->is_object()) return failed(at_line(number, "not a JSON object"));
        if (!header) {
            auto format = parsed->find("log");
            auto version = parsed->find("version");
            auto seed = parsed->find("seed");
            if (format == parsed->end() || *format != RUN_LOG_FORMAT)
                return failed(at_line(number, "not a run log: the first line must be the header {\"log\":\"velquor-run\",…}"));
            if (version == parsed->end() || *version != RUN_LOG_VERSION)
                return failed(at_line(number, "unknown log version (this game reads version " + std::to_string(RUN_LOG_VERSION) + ")"));
            if (seed == parsed->end() || !seed->is_number_unsigned()) return failed(at_line(number, "\"seed\" must be a whole number"));
            log.seed = seed->get<uint64_t>();
            if (auto daily = parsed->find("daily"); daily != parsed->end()) {
                if (!daily->is_string()) return failed(at_line(number, "\"daily\" must be a day such as \"2026-12-30\""));
                log.daily = daily->get<std::string>();
            }
            header = true;
            continue;
        }
        auto cmd = parsed->find("cmd");
        if (cmd == parsed->end() || !cmd->is_string() || !is_input_command(cmd->get<std::string>()))
            return failed(at_line(number, "not an input command"));
        // Tested before the push, so with a limit of 100000 the 100001st command is the one
        // refused.
        if (log.commands.size() >= limits.max_commands)
            return failed(at_line(number, "more than " + std::to_string(limits.max_commands) + " commands"));
        log.commands.push_back(std::move(*parsed));
    }
    if (!header) return failed("the log is empty: it needs at least its header line");
    return log;
}

Json ReplayResult::to_json() const {
    if (!ok) return Json{{"ok", false}, {"error", error}, {"commands", commands}};
    // A score of 0 can also mean that no run ended; finished tells the two apart.
    return Json{{"ok", true}, {"finished", finished()}, {"score", score()}, {"scores", scores}, {"commands", commands}, {"state", state}};
}

void ScoreWatch::after_command() {
    engine::Control* popup = _end_popup.get();
    if (!popup) {
        // The screens are built again after a sign-out; find the popup afresh then.
        engine::Node* root = _game.tree().root();
        engine::Node* found = root ? engine::resolve_path(*root, "BaseCity/EndGamePopup") : nullptr;
        // Gives null both when nothing was found and when the node is not a Control; _armed then
        // keeps its value until a later command.
        popup = dynamic_cast<engine::Control*>(found);
        if (!popup) return;
        _end_popup = engine::NodeRef<engine::Control>(popup);
    }
    const bool shown = popup->is_visible_in_tree();
    const game::Global& g = _game.global();
    // The score is final when the end popup first opens on the last day; the popup may close and open
    // again over the same run (End Run, the guide), so the next run counts only once a new run began.
    if (shown && _armed) {
        _scores.push_back(g.final_score());
        _armed = false;
    } else if (!shown && g.current_day() < g.total_days()) {
        // Closing the popup on the last day does not arm, since current_day equals total_days
        // there. A new run's earlier day does, so the next opening adds one more score.
        _armed = true;
    }
}

bool start_daily_run(Driver& driver, const std::string& day, std::string* error) {
    driver.game().daily().set_today(day);
    // The order matters: each press needs the screen the one before it leaves, and the first
    // refusal ends the start.
    for (const char* path : {"ButtonSkipLogin", "NoticePopup/CloseButton", "DailyButton"}) {
        Json answer = driver.handle(Json{{"cmd", "press"}, {"path", path}});
        if (!answer.value("ok", false)) {
            if (error) *error = answer.value("error", std::string{"no reason given"});
            return false;
        }
    }
    return true;
}

ReplayResult replay(const RunLog& log, game::Content content, const ReplayLimits& limits) {
    ReplayResult result;
    // Declared before the driver, so it is destroyed after it: the directory is removed only once
    // the game is gone.
    ScratchDataDir scratch;
    if (scratch.path().empty()) {
        result.error = "no scratch data directory could be made";
        return result;
    }
    Options options;
    options.seed = log.seed;
    options.data_dir = scratch.path();
    options.offline = true;
    options.network_wait = 0;
    options.keep_run = false;  // a scratch directory that nobody resumes from
    Driver driver(std::move(options), std::move(content));
    // These opening presses come before the log's own commands and are not counted in
    // result.commands.
    if (std::string why; !log.daily.empty() && !start_daily_run(driver, log.daily, &why)) {
        result.error = "the daily run of " + log.daily.substr(0, 20) + " could not be started: " + why;
        return result;
    }
    ScoreWatch watch(driver.game());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.max_real_seconds);
    double waited = 0;
    for (const Json& command : log.commands) {
        // Line numbers count the header as line 1.
        const size_t line = result.commands + 2;
        if (command.value("cmd", std::string{}) == "wait") {
            auto s = command.find("seconds");
            if (s != command.end() && s->is_number()) waited += s->get<double>();
            // Checked before the command is handled, so a wait that passes the limit is never
            // played.
            if (waited > limits.max_virtual_seconds) {
                result.error = at_line(line, "the waits add up to more than " + std::to_string(static_cast<int64_t>(limits.max_virtual_seconds)) + " seconds");
                return result;
            }
        }
        Json answer = driver.handle(command);
        if (!answer.value("ok", false)) {
            result.error = at_line(line, "refused: " + answer.value("error", std::string{"no reason given"}));
            return result;
        }
        ++result.commands;
        watch.after_command();
        if (std::chrono::steady_clock::now() > deadline) {
            result.error = at_line(line, "the replay took longer than " + std::to_string(limits.max_real_seconds) + " s");
            return result;
        }
        if (driver.finished() && result.commands < log.commands.size()) {
            result.error = at_line(line + 1, "a command after quit");
            return result;
        }
    }
    result.ok = true;
    result.scores = watch.scores();
    result.state = describe_state(driver.game());
    return result;
}

// The byte and command limits apply in parsing, so only this overload enforces them; the one
// taking a RunLog checks the two time limits.
ReplayResult replay(std::string_view text, game::Content content, const ReplayLimits& limits) {
    std::string error;
    auto log = parse_run_log(text, &error, limits);
    if (!log) {
        ReplayResult result;
        result.error = error;
        return result;
    }
    return replay(*log, std::move(content), limits);
}

}  // namespace headless
