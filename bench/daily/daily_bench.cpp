// The checker's cost for one posted daily run: the log parsed, a fresh game built, every input played.
#include <benchmark/benchmark.h>

#include "Bots.h"
#include "DailyCheck.h"

namespace {

// Loaded on the first call, which comes before the timed loop, and shared by every benchmark here,
// so reading the game data is not in the measured time.
const game::Content& content() {
    static const game::Content c = *game::load_embedded_content().content;
    return c;
}

// The bot plays the day once, outside the loop, to record its log; each iteration then checks that
// same log.
void check(benchmark::State& state, const char* bot) {
    headless::ScratchDataDir dir;
    std::string log;
    sim::play_daily("2026-12-30", bot, content(), dir.path(), &log);
    for (auto _ : state) {
        auto verdict = verify::check_daily("2026-12-30", log, content());
        // A refused log gives no valid timing, so the run is reported as an error.
        if (!verdict.ok) state.SkipWithError(verdict.error.c_str());
        benchmark::DoNotOptimize(verdict.score);
    }
    // The size of one log, not a total over the iterations.
    state.counters["bytes"] = double(log.size());
}

void BM_CheckDailyGreedy(benchmark::State& state) { check(state, "greedy"); }
void BM_CheckDailyPlanner(benchmark::State& state) { check(state, "planner"); }
void BM_CheckDailyTravel(benchmark::State& state) { check(state, "travel"); }
BENCHMARK(BM_CheckDailyGreedy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDailyPlanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDailyTravel)->Unit(benchmark::kMillisecond);

}  // namespace
