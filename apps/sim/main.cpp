// velquor-sim: seeded runs played in process by bots, for balance. Prints the score distribution and
// writes its histogram. See docs/balance.md.
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Bots.h"
#include "game/accounts/DailyChallenge.h"
#include "data/Embedded.h"
#include "RunLog.h"
#include "Stats.h"

namespace {

// The result is the exit code for a bad command line, which callers return directly; --help
// ignores it and exits with 0.
int usage() {
    std::fprintf(stderr,
                 "usage: velquor-sim [--runs N] [--bot NAME] [--seed S] [--threads T] [--histogram FILE.svg|FILE.csv] [--data DIR]\n"
                 "                  [--log FILE]  (a run log of seed S from a fresh game, as velquor-headless --seed S plays it)\n"
                 "       velquor-sim --daily YYYY-MM-DD [--bot NAME] --log FILE  (the day's daily run, logged as the game posts it)\n"
                 "bots: random, travel, gambler, greedy, planner\n");
    return 2;
}

// The whole text must be a number that fits the type. "12x", an empty string and, for the unsigned
// types used here, "-1" are all refused. `out` may already have been changed when this returns
// false, as "12x" stores 12.
template <class T>
bool number(const char* text, T& out) {
    std::string_view v(text);
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc{} && ptr == v.data() + v.size();
}

}  // namespace

// Exit codes: 2 for a bad command line or bad game data, 1 when a file or directory cannot be made
// or a daily run does not finish, 0 otherwise. Unfinished runs in a normal batch are reported but
// do not change the code.
int main(int argc, char** argv) {
    uint64_t runs = 1000, seed = 1;
    unsigned threads = 1;
    std::string bot = "greedy", histogram_file, data_dir, log_file, daily;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and is
        // reported as unknown.
        const bool has_value = i + 1 < argc;
        if (arg == "--runs" && has_value) {
            if (!number(argv[++i], runs) || runs == 0) return usage();
        } else if (arg == "--seed" && has_value) {
            if (!number(argv[++i], seed)) return usage();
        } else if (arg == "--threads" && has_value) {
            if (!number(argv[++i], threads) || threads == 0 || threads > 256) return usage();
        } else if (arg == "--bot" && has_value) {
            bot = argv[++i];
        } else if (arg == "--log" && has_value) {
            log_file = argv[++i];
        } else if (arg == "--daily" && has_value) {
            daily = argv[++i];
        } else if (arg == "--data" && has_value) {
            data_dir = argv[++i];
        } else if (arg == "--histogram" && has_value) {
            histogram_file = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "velquor-sim: unknown option \"%s\"\n", arg.c_str());
            return usage();
        }
    }
    // The bot made here is thrown away. The call only checks the name, so that a typing mistake
    // ends the program before content is loaded or a file is written.
    if (!sim::make_bot(bot)) {
        std::fprintf(stderr, "velquor-sim: no bot \"%s\"\n", bot.c_str());
        return usage();
    }
    if (histogram_file.empty()) histogram_file = "velquor-sim-" + bot + ".svg";

    // --data DIR: content files found there replace the game's own, to try a change before making it.
    auto loaded = data_dir.empty() ? game::load_embedded_content() : game::load_content([&](std::string_view name) -> std::optional<std::string> {
        std::ifstream in(std::filesystem::path(data_dir) / std::string(name), std::ios::binary);
        if (in) return std::string(std::istreambuf_iterator<char>(in), {});
        // A file absent from the directory falls back to the built-in one, so DIR need hold only
        // the files being changed.
        auto embedded = data::embedded_file(name);
        return embedded ? std::optional<std::string>(std::string(*embedded)) : std::nullopt;
    });
    if (!loaded.content) {
        std::fprintf(stderr, "velquor-sim: bad game data: %s\n", loaded.error.c_str());
        return 2;
    }
    // This refers into `loaded`, which must therefore outlive the worker threads that use it.
    const game::Content& content = *loaded.content;

    if (!daily.empty()) {
        // Daily mode cannot go without a log file. It returns before the batch below, so --runs,
        // --seed, --threads and --histogram have no effect on it.
        if (log_file.empty() || !game::is_day(daily)) return usage();
        headless::ScratchDataDir dir;
        std::string text;
        auto out = sim::play_daily(daily, bot, content, dir.path(), &text);
        std::ofstream log(log_file, std::ios::binary | std::ios::trunc);
        log << text;
        // Flushing now brings out write errors while they can still be reported; left to the
        // destructor they would go unseen.
        if (!log.flush()) {
            std::fprintf(stderr, "velquor-sim: cannot write %s\n", log_file.c_str());
            return 1;
        }
        std::printf("{\"day\":\"%s\",\"finished\":%s,\"score\":%lld}\n", daily.c_str(), out.finished ? "true" : "false",
                    static_cast<long long>(out.score));
        // The log and the result line are written even when the run did not finish; the exit code
        // tells the two cases apart.
        return out.finished ? 0 : 1;
    }

    // The logged run starts as velquor-headless --seed S does (login, screens built from the seed), so that
    // the log replays there; the runs below start as the daily challenge does, so it is another run of S.
    std::optional<sim::Outcome> logged;
    if (!log_file.empty()) {
        std::ofstream log(log_file, std::ios::binary | std::ios::trunc);
        // The header has to come first, followed by one JSON command per line in the order they
        // were accepted.
        log << headless::run_log_header(seed) << '\n';
        headless::ScratchDataDir dir;
        logged = sim::play_run(seed, bot, content, dir.path(), [&](const platform::Json& c) { log << c.dump() << '\n'; });
        if (!log.flush()) {
            std::fprintf(stderr, "velquor-sim: cannot write %s\n", log_file.c_str());
            return 1;
        }
    }

    // Run i has seed S + i, whichever thread plays it, so a distribution does not depend on T.
    std::vector<sim::Outcome> outcomes(runs);
    std::atomic<uint64_t> next{0};
    std::atomic<bool> no_dir{false};
    const auto started = std::chrono::steady_clock::now();
    auto work = [&] {
        headless::ScratchDataDir dir;
        if (dir.path().empty()) {
            // A worker has no return value, so it leaves a flag and stops. The other workers carry
            // on, and the flag is read after they have all been joined.
            no_dir = true;
            return;
        }
        // One game per thread, each run started again in it from its seed: no screens built per run.
        sim::RunPlayer player(content, dir.path());
        // fetch_add hands each index to one worker, so a slow run does not hold up the others.
        // With 3 runs and 2 threads, indexes 0, 1 and 2 are played, then 3 and 4 are drawn and end
        // the two loops.
        for (uint64_t i; (i = next.fetch_add(1)) < runs;) outcomes[i] = player.play(seed + i, bot);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    // All workers must be done before `outcomes` and `no_dir` are read below.
    for (auto& t : pool) t.join();
    // The time covers starting the threads and setting up their players as well as the play, but
    // not the logged run above.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (no_dir) {
        std::fprintf(stderr, "velquor-sim: cannot make a data directory\n");
        return 1;
    }

    // Outcomes are in seed order, so this names the unfinished run with the lowest index,
    // whichever thread met it. One example is enough here, as the summary gives the count.
    for (const auto& o : outcomes)
        if (!o.finished) {
            std::fprintf(stderr, "velquor-sim: seed %llu stopped on day %d: %s\n", static_cast<unsigned long long>(o.seed), o.stuck_day,
                         o.stuck.c_str());
            break;
        }
    const auto summary = sim::summarize(outcomes);
    // Repeats the settings with defaults filled in, so that saved output shows which batch it came
    // from.
    std::printf("velquor-sim --runs %llu --bot %s --seed %llu --threads %u\n", static_cast<unsigned long long>(runs), bot.c_str(),
                static_cast<unsigned long long>(seed), threads);
    std::printf("%s", sim::format_summary(summary).c_str());
    std::printf("%-22s %.2f s, %.0f runs/s\n", "time", seconds, static_cast<double>(runs) / seconds);

    const auto bins = sim::histogram(outcomes);
    // The length test keeps size() - 4 from wrapping round on a short name. The match is
    // case-sensitive, and a name with another ending gets SVG.
    const bool csv = histogram_file.size() >= 4 && histogram_file.compare(histogram_file.size() - 4, 4, ".csv") == 0;
    std::ofstream out(histogram_file, std::ios::binary | std::ios::trunc);
    out << (csv ? sim::histogram_csv(bins)
                : sim::histogram_svg(bins, "Scores of " + std::to_string(runs) + " " + bot + " runs from seed " + std::to_string(seed)));
    if (!out) {
        std::fprintf(stderr, "velquor-sim: cannot write %s\n", histogram_file.c_str());
        return 1;
    }
    std::printf("%-22s %s\n", "histogram", histogram_file.c_str());
    // The logged run is reported apart because it is not among the outcomes summarized above.
    if (logged)
        std::printf("%-22s %s, %s (a fresh game from seed %llu)\n", "logged run", sim::money(logged->score).c_str(), log_file.c_str(),
                    static_cast<unsigned long long>(seed));
    return 0;
}
