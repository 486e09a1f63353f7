// The headless driver answering a bot's whole run, line by line, as velquor-headless does when the run is
// streamed into it: every command of the golden bot's run of seed 7 (its looks included), recorded by
// bench/headless/run.sh, which passes the file in VELQUOR_STREAM. The game is built outside the timing:
// the figure is the run, not the process start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Driver.h"

namespace {

void BM_StreamedRun(benchmark::State& state) {
    const char* file = std::getenv("VELQUOR_STREAM");
    std::vector<std::string> lines;
    if (file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    if (lines.empty()) {
        state.SkipWithError("set VELQUOR_STREAM to a recorded stream (bench/headless/run.sh records one)");
        return;
    }
    const auto content = game::load_embedded_content();
    const auto data = std::filesystem::temp_directory_path() / "velquor-bench-stream";
    size_t answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(data);
        headless::Options options;
        options.seed = 7;
        options.offline = true;
        options.data_dir = data;
        auto driver = std::make_unique<headless::Driver>(options, *content.content);
        state.ResumeTiming();
        for (const auto& line : lines) {
            if (driver->finished()) break;
            benchmark::DoNotOptimize(driver->handle_line(line));
            ++answered;
        }
        state.PauseTiming();
        driver.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(data);
    state.counters["runs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["commands/s"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamedRun)->Unit(benchmark::kMillisecond);

}  // namespace
