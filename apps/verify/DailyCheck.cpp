#include "DailyCheck.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Driver.h"
#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/ui/Slider.h"
#include "game/accounts/DailyChallenge.h"

namespace verify {

using platform::Json;

namespace {

DailyVerdict refuse(std::string why) {
    DailyVerdict v;
    v.error = std::move(why);
    return v;
}

// The inputs a player has on the city screen. Keys are the developer's (next day, cash), waits and
// resizes are not recorded, quitting ends no run.
bool allowed(const std::string& cmd) {
    return cmd == "press" || cmd == "slide" || cmd == "toggle" || cmd == "tab" || cmd == "type" || cmd == "enter" || cmd == "blur" ||
           cmd == "back" || cmd == "touch";
}

// A slider moves to whole values within its range, and the game records the value it took: the driver
// would clamp any other, so an edited value would play as an honest one.
std::string slide_refusal(engine::Node& root, const Json& command) {
    auto path = command.find("path");
    auto value = command.find("value");
    if (path == command.end() || !path->is_string() || value == command.end() || !value->is_number()) return {};
    auto* slider = dynamic_cast<engine::Slider*>(engine::resolve_path(root, path->get<std::string>()));
    if (!slider) return {};  // the driver says why
    const double v = value->get<double>();
    if (v == std::floor(v) && v >= double(slider->min()) && v <= double(slider->max())) return {};
    return "the slider goes from " + std::to_string(slider->min()) + " to " + std::to_string(slider->max()) + " in whole steps, not to " +
           value->dump().substr(0, 24);
}

// FNV-1a, twice over with different starts: a name for a run's inputs, the same in every build.
std::string inputs_digest(const std::vector<Json>& commands) {
    uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    for (const Json& c : commands) {
        // Key order and spacing do not make another run.
        for (unsigned char ch : c.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n") {
            a = (a ^ ch) * 0x100000001b3ULL;
            b = (b ^ ch) * 0x100000001b3ULL;
            b ^= b >> 29;
        }
    }
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    return out;
}

}  // namespace

Json DailyVerdict::to_json() const {
    if (!ok) return Json{{"ok", false}, {"error", error}};
    return Json{{"ok", true}, {"score", score}, {"commands", commands}, {"inputs", inputs}};
}

DailyVerdict check_daily(std::string_view day, std::string_view log_text, game::Content content, const DailyLimits& limits) {
    // Processor time, not the clock on the wall: a busy machine must not refuse an honest run, and a
    // hostile log is bounded by the work it makes.
    const std::clock_t start = std::clock();
    auto spent = [&] { return double(std::clock() - start) / CLOCKS_PER_SEC; };
    if (!game::is_day(day)) return refuse("\"" + std::string(day.substr(0, 20)) + "\" is not a day such as 2026-12-30.");
    headless::ReplayLimits parse_limits;
    parse_limits.max_bytes = limits.max_bytes;
    parse_limits.max_commands = limits.max_commands;
    std::string error;
    auto log = headless::parse_run_log(log_text, &error, parse_limits);
    if (!log) return refuse("Not a run log: " + error + ".");
    if (log->daily.empty()) return refuse("This is not a daily challenge run.");
    if (log->daily != day) return refuse("This run is the daily challenge of " + log->daily.substr(0, 20) + ", not of " + std::string(day) + ".");
    if (log->seed != game::daily_seed(day)) return refuse("This run was not played from the seed of " + std::string(day) + ".");
    for (size_t i = 0; i < log->commands.size(); ++i) {
        const std::string cmd = log->commands[i].value("cmd", std::string{});
        if (!allowed(cmd)) return refuse("Line " + std::to_string(i + 2) + ": \"" + cmd.substr(0, 20) + "\" is not an input of a daily run.");
    }

    // The game saves its files as it plays (the streak, the scores): in memory they cost no disk flush.
    headless::ScratchDataDir scratch("/dev/shm");
    if (scratch.path().empty()) return refuse("The server could not check the run (no scratch space).");
    headless::Options options;
    options.seed = log->seed;
    options.data_dir = scratch.path();
    options.offline = true;
    options.network_wait = 0;
    options.read_environment = false;
    headless::Driver driver(std::move(options), std::move(content));
    // From a fresh start to today's run, as a player without an account gets there.
    if (std::string why; !headless::start_daily_run(driver, std::string(day), &why)) return refuse("The server could not start the daily run: " + why);
    const game::Global& run = driver.game().global();
    DailyVerdict verdict;
    for (const Json& command : log->commands) {
        const size_t line = verdict.commands + 2;  // the header is line 1
        if (run.finished()) return refuse("Line " + std::to_string(line) + ": the run had already ended.");
        if (command.value("cmd", std::string{}) == "slide")
            if (std::string why = slide_refusal(*driver.game().tree().root(), command); !why.empty())
                return refuse("Line " + std::to_string(line) + ": this input was not possible in the run: " + why + ".");
        Json answer = driver.handle(command);
        if (!answer.value("ok", false))
            return refuse("Line " + std::to_string(line) + ": this input was not possible in the run: " +
                          answer.value("error", std::string{"no reason given"}) + ".");
        ++verdict.commands;
        if (spent() > limits.max_cpu_seconds) return refuse("The run took too long to check.");
        if (driver.finished()) return refuse("Line " + std::to_string(line) + ": the game quit.");
    }
    if (!run.finished()) return refuse("The run does not reach its end.");
    verdict.ok = true;
    verdict.score = run.final_score();
    verdict.inputs = inputs_digest(log->commands);
    return verdict;
}

}  // namespace verify
