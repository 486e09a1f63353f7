// The player-name rule runs on every keystroke of a name field: its cost must grow with the name's
// length, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "game/run/TextRules.h"

namespace {

void BM_PlayerNameRule(benchmark::State& state) {
    // The worst shape for a rule that trims the tail one character at a time against a list: every
    // trailing b is found in the tail set only after its half of a's.
    const auto n = static_cast<size_t>(state.range(0));
    const std::string name = std::string(n / 2, 'a') + "b-" + std::string(n / 2, 'b');
    for (auto _ : state) benchmark::DoNotOptimize(game::is_valid_player_name(name));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlayerNameRule)->RangeMultiplier(4)->Range(1 << 10, 300000)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace
