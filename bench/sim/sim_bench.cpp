// What a simulated run costs, in parts: building a game, playing it with each bot, replaying its log.
#include <benchmark/benchmark.h>

#include "Bots.h"
#include "RunLog.h"

namespace {

const game::Content& content() {
    static const game::Content c = [] {
        auto loaded = game::load_embedded_content();
        return std::move(*loaded.content);
    }();
    return c;
}

// Each game gets its own copy of the content: part of what building one costs.
void BM_CopyContent(benchmark::State& state) {
    for (auto _ : state) {
        game::Content copy = content();
        benchmark::DoNotOptimize(copy.market.items.size());
    }
}
BENCHMARK(BM_CopyContent)->Unit(benchmark::kMicrosecond);

void BM_BuildGame(benchmark::State& state) {
    headless::ScratchDataDir dir;
    uint64_t seed = 1;
    for (auto _ : state) {
        sim::SimGame game(seed++, content(), dir.path());
        benchmark::DoNotOptimize(game.run().cash());
    }
}
BENCHMARK(BM_BuildGame)->Unit(benchmark::kMicrosecond);

void BM_Run(benchmark::State& state, const char* bot) {
    headless::ScratchDataDir dir;
    uint64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(sim::play_run(seed++, bot, content(), dir.path()).score);
}
BENCHMARK_CAPTURE(BM_Run, travel, "travel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Run, greedy, "greedy")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Run, planner, "planner")->Unit(benchmark::kMicrosecond);

// As velquor-sim plays them: one game kept, each run started again in it from its seed.
void BM_RunInOneGame(benchmark::State& state, const char* bot) {
    headless::ScratchDataDir dir;
    sim::RunPlayer player(content(), dir.path());
    uint64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(player.play(seed++, bot).score);
}
BENCHMARK_CAPTURE(BM_RunInOneGame, travel, "travel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RunInOneGame, greedy, "greedy")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RunInOneGame, planner, "planner")->Unit(benchmark::kMicrosecond);

// One greedy run's log, replayed as a verifier would: parse, new game, every command, the end state.
void BM_ReplayGreedyLog(benchmark::State& state) {
    headless::ScratchDataDir dir;
    std::string log = headless::run_log_header(42) + "\n";
    sim::play_run(42, "greedy", content(), dir.path(), [&](const platform::Json& c) { log += c.dump() + "\n"; });
    size_t commands = 0;
    for (auto _ : state) {
        auto result = headless::replay(log, content());
        commands = result.commands;
        benchmark::DoNotOptimize(result.score());
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_ReplayGreedyLog)->Unit(benchmark::kMillisecond);

}  // namespace
