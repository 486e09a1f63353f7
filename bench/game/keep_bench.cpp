// What keeping the run costs after a day: the run written out as text (kept_run and its seal), the
// save as the game thread pays for it, and the whole save until the file is replaced on disk. A run fifteen days in, with stock, the inbox the days brought, senders and the story so far.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Driver.h"
#include "Player.h"
#include "game/run/RunSave.h"
#include "platform/DataDir.h"

namespace {

struct MidRun {
    std::unique_ptr<headless::Driver> driver;
    MidRun() {
        auto content = game::load_embedded_content();
        headless::Options options;
        options.seed = 15;
        options.offline = true;
        options.data_dir = std::filesystem::temp_directory_path() / "velquor-bench-keep";
        driver = std::make_unique<headless::Driver>(options, std::move(*content.content));
        auto& game = driver->game();
        bench::Player player(game.tree());
        player.enter_city();
        game.global().add_cash(20000);
        game.tree().flush();
        for (int day = 1; day < 15; ++day) {
            for (const char* row : {"DitchWeed", "Blotter", "GasStationShrooms"}) {
                player.press(player.at(std::string(row) + "/Button"));
                player.press(player.at(std::string(row) + "/ButtonBuy"));
                player.press(player.at(std::string(row) + "/ButtonConfirm"));
            }
            player.press(player.at("ButtonTravel"));
            player.press(player.at("TravelButton1"));
            player.answer_popups();
        }
    }
    game::Global& global() { return driver->game().global(); }
};

void BM_KeptRunAsText(benchmark::State& state) {
    MidRun run;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = game::seal_run(run.global().kept_run());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KeptRunAsText)->Unit(benchmark::kMicrosecond);

// What the game thread pays: the text, handed to the directory's writer thread.
void BM_KeepRunOnTheGameThread(benchmark::State& state) {
    MidRun run;
    platform::DataDir& dir = run.driver->game().services().data_dir;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.global().keep_run());
        state.PauseTiming();
        dir.wait_for_writes();  // each save written whole, none folded into the next
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeepRunOnTheGameThread)->Unit(benchmark::kMicrosecond);

// Until the file is on disk: write, fsync, rename, fsync of the folder.
void BM_KeepRunToDisk(benchmark::State& state) {
    MidRun run;
    platform::DataDir& dir = run.driver->game().services().data_dir;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.global().keep_run());
        dir.wait_for_writes();
    }
}
BENCHMARK(BM_KeepRunToDisk)->Unit(benchmark::kMicrosecond);

void BM_ReadKeptRunBack(benchmark::State& state) {
    MidRun run;
    const std::string text = game::seal_run(run.global().kept_run());
    for (auto _ : state) {
        auto unsealed = game::unseal_run(text);
        benchmark::DoNotOptimize(unsealed);
    }
}
BENCHMARK(BM_ReadKeptRunBack)->Unit(benchmark::kMicrosecond);

}  // namespace
