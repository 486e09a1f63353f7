// The market's hot paths: one travel (the day with every row repricing and every queued call run), one
// buy-and-sell confirm cycle on a row, and a whole 30-day run driven in-process.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Driver.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"

namespace {

std::unique_ptr<headless::Driver> make_driver(uint64_t seed) {
    auto content = game::load_embedded_content();
    headless::Options options;
    options.seed = seed;
    options.offline = true;
    options.data_dir = std::filesystem::temp_directory_path() / "velquor-bench";
    return std::make_unique<headless::Driver>(options, std::move(*content.content));
}

void BM_Travel(benchmark::State& state) {
    auto driver = make_driver(1);
    auto& game = driver->game();
    auto& g = game.global();
    auto* city = dynamic_cast<game::BaseCity*>(g.city.get());
    auto* district = dynamic_cast<game::BaseDistrict*>(g.district.get());
    for (auto _ : state) {
        game.tree().run_event([&] { city->_on_Travel_pressed(0); });
        if (g.current_day() >= g.total_days()) {
            state.PauseTiming();
            game.tree().run_event([&] { g.reset_game(); });
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Travel);

void BM_BuySellConfirm(benchmark::State& state) {
    auto driver = make_driver(2);
    auto& game = driver->game();
    auto& g = game.global();
    auto* district = dynamic_cast<game::BaseDistrict*>(g.district.get());
    auto* row = district->row(3);
    g.add_cash(20000 - g.cash());
    for (auto _ : state) {
        game.tree().run_event([&] {
            row->_on_Button_button_up();
            row->_on_ShowPopup_pressed(true);
            row->quantity_slider->set_value(5);
            row->_on_ButtonConfirm_pressed();
            row->_on_ShowPopup_pressed(false);
            row->_on_ButtonConfirm_pressed();
            row->go_back_close_buttons();
        });
    }
}
BENCHMARK(BM_BuySellConfirm);

// A player's run: each day buy what the cheapest shown row allows, travel, sell it all.
void BM_WholeRun(benchmark::State& state) {
    auto driver = make_driver(3);
    auto& game = driver->game();
    auto& g = game.global();
    auto* city = dynamic_cast<game::BaseCity*>(g.city.get());
    auto* district = dynamic_cast<game::BaseDistrict*>(g.district.get());
    for (auto _ : state) {
        game.tree().run_event([&] { g.reset_game(); });
        while (g.current_day() < g.total_days()) {
            game::BaseItem* row = district->row(district->item_level);
            game.tree().run_event([&] {
                row->_on_Button_button_up();
                row->_on_ShowPopup_pressed(true);
                row->quantity_slider->set_value(row->quantity_slider->max());
                row->_on_ButtonConfirm_pressed();
            });
            game.tree().run_event([&] { city->_on_Travel_pressed(0); });
            game.tree().run_event([&] {
                row->_on_Button_button_up();
                row->_on_ShowPopup_pressed(false);
                row->_on_ButtonConfirm_pressed();
            });
        }
        game.console().take_lines();
    }
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMicrosecond);

}  // namespace
