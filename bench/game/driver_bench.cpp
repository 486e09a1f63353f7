// The headless driver answering a bot's whole run, line by line, as velquor-headless does when the run is
// streamed into it: every command of the golden bot's run of seed 7 (its looks included), recorded by
// bench/headless/run.sh, which passes the file in VELQUOR_STREAM. The game is built outside the timing:
// the figure is the run, not the process start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Driver.h"

namespace {

// by_line: each line on its own, as a bot that waits for every answer sends them (the run is kept after
// every change); else 64 KiB reads (kept once a read).
void run_stream(benchmark::State& state, bool by_line) {
    const char* file = std::getenv("VELQUOR_STREAM");
    std::string stream;
    if (file) {
        std::ifstream in(file, std::ios::binary);
        stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto commands = static_cast<size_t>(std::count(stream.begin(), stream.end(), '\n'));
    if (commands == 0) {
        state.SkipWithError("set VELQUOR_STREAM to a recorded stream (bench/headless/run.sh records one)");
        return;
    }
    const auto content = game::load_embedded_content();
    const auto data = std::filesystem::temp_directory_path() / "velquor-bench-stream";
    constexpr size_t READ = 1 << 16;
    std::string input, answers;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(data);
        headless::Options options;
        options.seed = 7;
        options.offline = true;
        options.data_dir = data;
        auto driver = std::make_unique<headless::Driver>(options, *content.content);
        state.ResumeTiming();
        input.clear();
        for (size_t at = 0, next; at < stream.size() && !driver->finished(); at = next) {
            next = by_line ? stream.find('\n', at) + 1 : at + READ;
            if (next == 0 || next > stream.size()) next = stream.size();
            input.append(stream, at, next - at);
            input.erase(0, driver->handle_input(input, next == stream.size(), answers));
            benchmark::DoNotOptimize(answers.data());
            answers.clear();
        }
        state.PauseTiming();
        driver.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(data);
    state.counters["runs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["commands/s"] = benchmark::Counter(static_cast<double>(commands * state.iterations()), benchmark::Counter::kIsRate);
}
void BM_StreamedRun(benchmark::State& state) { run_stream(state, false); }
void BM_LineByLineRun(benchmark::State& state) { run_stream(state, true); }
BENCHMARK(BM_StreamedRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineByLineRun)->Unit(benchmark::kMillisecond);

}  // namespace
