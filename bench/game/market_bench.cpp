// The market's hot paths: one travel (the day with every row repricing and every queued call run), one
// buy-and-sell confirm cycle on a row, and a whole 30-day run driven in-process.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Driver.h"
#include "Player.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"

namespace {

// keep: save the run in progress as a player's game does (its own benchmark measures that save); the
// rules' figures leave it out, as velquor-sim and replays do.
std::unique_ptr<headless::Driver> make_driver(uint64_t seed, bool keep = false) {
    auto content = game::load_embedded_content();
    headless::Options options;
    options.seed = seed;
    options.offline = true;
    options.keep_run = keep;
    options.data_dir = std::filesystem::temp_directory_path() / "velquor-bench";
    return std::make_unique<headless::Driver>(options, std::move(*content.content));
}

void BM_Travel(benchmark::State& state) {
    auto driver = make_driver(1);
    auto& game = driver->game();
    auto& g = game.global();
    bench::Player player(game.tree());
    player.enter_city();
    engine::Node* travel = player.at("ButtonTravel");
    engine::Node* first_city = player.at("TravelButton1");
    for (auto _ : state) {
        player.press(travel);
        player.press(first_city);
        state.PauseTiming();
        player.answer_popups();
        if (g.current_day() >= g.total_days()) game.tree().run_event([&] { g.reset_game(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Travel);

void BM_BuySellConfirm(benchmark::State& state) {
    auto driver = make_driver(2);
    auto& game = driver->game();
    auto& g = game.global();
    auto* district = dynamic_cast<game::BaseDistrict*>(game.front().district());
    auto* row = district->row(3);
    g.add_cash(20000 - g.cash());
    game.tree().flush();
    bench::Player player(game.tree());
    player.enter_city();
    engine::Node* open = row->find("Button");
    engine::Node* buy = row->find("ButtonBuy");
    engine::Node* sell = row->find("ButtonSell");
    engine::Node* slider = row->find("QuantitySlider");
    engine::Node* confirm = row->find("ButtonConfirm");
    for (auto _ : state) {
        player.press(open);
        player.press(buy);
        player.slide(slider, 5);
        player.press(confirm);
        player.press(sell);
        player.press(confirm);
        game.back();
    }
}
BENCHMARK(BM_BuySellConfirm);

// How the run in progress is kept while the bench plays.
enum class Keeping { off, every_tap, once_a_day };

// A player's run: each day buy what the cheapest shown row allows, travel, sell it all.
void whole_run(benchmark::State& state, Keeping keeping) {
    auto driver = make_driver(3, keeping != Keeping::off);
    auto& game = driver->game();
    auto& g = game.global();
    auto* district = dynamic_cast<game::BaseDistrict*>(game.front().district());
    bench::Player player(game.tree());
    player.enter_city();
    engine::Node* travel = player.at("ButtonTravel");
    engine::Node* first_city = player.at("TravelButton1");
    for (auto _ : state) {
        game.tree().run_event([&] { g.reset_game(); });
        while (g.current_day() < g.total_days()) {
            // A phone keeps the run when a burst of taps is over: here a day's taps are one burst.
            if (keeping == Keeping::once_a_day) g.hold_keeping(true);
            game::BaseItem* row = district->row(district->item_level());
            auto* slider = dynamic_cast<engine::Slider*>(row->find("QuantitySlider"));
            player.press(row->find("Button"));
            player.press(row->find("ButtonBuy"));
            player.slide(slider, static_cast<double>(slider->max()));
            player.press(row->find("ButtonConfirm"));
            player.answer_popups();
            player.press(travel);
            player.press(first_city);
            player.press(row->find("Button"));
            player.press(row->find("ButtonSell"));
            player.press(row->find("ButtonConfirm"));
            player.answer_popups();
            if (keeping == Keeping::once_a_day) g.hold_keeping(false);
        }
        game.console().take_lines();
    }
}
void BM_WholeRun(benchmark::State& state) { whole_run(state, Keeping::off); }
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMicrosecond);
// The same run kept as a phone keeps it, once a burst of taps is over.
void BM_WholeRunKept(benchmark::State& state) { whole_run(state, Keeping::once_a_day); }
BENCHMARK(BM_WholeRunKept)->Unit(benchmark::kMicrosecond);
// Kept after every input that changed the run: a player who stops after every tap, a bot that waits
// for each answer.
void BM_WholeRunKeptEveryTap(benchmark::State& state) { whole_run(state, Keeping::every_tap); }
BENCHMARK(BM_WholeRunKeptEveryTap)->Unit(benchmark::kMicrosecond);

}  // namespace
