// The game's start as a player's browser makes it, after the download: the embedded data read, then
// the screens built and the first put in front (change tracking on, as the web renderer has it). The
// wasm build is slower per step, but the steps cost alike; compare builds with these before the page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game/Game.h"
#include "game/content/Content.h"
#include "platform/Browser.h"
#include "platform/Haptics.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

namespace {

void BM_ReadContent(benchmark::State& state) {
    for (auto _ : state) {
        auto content = game::load_embedded_content();
        benchmark::DoNotOptimize(content.content.has_value());
    }
}
BENCHMARK(BM_ReadContent)->Unit(benchmark::kMillisecond);

void BM_BuildFirstScreen(benchmark::State& state) {
    const auto content = game::load_embedded_content();
    const auto data = std::filesystem::temp_directory_path() / "velquor-bench-start";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(data);
        game::Content copy = *content.content;
        state.ResumeTiming();
        game::Platform p;
        p.clock = std::make_unique<platform::VirtualClock>();
        p.http = platform::make_offline_http_client();
        p.browser = platform::make_system_browser();
        p.haptics = platform::make_desktop_haptics();
        p.data_dir = data;
        p.seed = 7;
        auto g = std::make_unique<game::Game>(std::move(p), std::move(copy));
        g->tree().set_change_tracking(true);
        g->start();
        benchmark::DoNotOptimize(g->tree().root());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_BuildFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
