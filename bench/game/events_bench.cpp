// A whole 30-day run with the inbox and every event system live (scheduled senders, threats, lotto, races),
// played the way a curious player would: buy a ticket from every offer, bet on every invitation, answer
// every threat. Compared with the same run with the events quiet, it shows what the events cost per day.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Driver.h"
#include "game/events/HorseRacePopup.h"
#include "game/events/LotteryPopup.h"
#include "game/events/MessageHorseRacing.h"
#include "game/events/MessageLottery.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/market/BaseCity.h"

namespace {

std::unique_ptr<headless::Driver> make_driver(uint64_t seed, bool events) {
    auto content = game::load_embedded_content();
    if (!events) {
        content.content->inbox.senders.clear();
        content.content->inbox.race.auto_send = false;
    }
    headless::Options options;
    options.seed = seed;
    options.offline = true;
    options.data_dir = std::filesystem::temp_directory_path() / "velquor-bench";
    return std::make_unique<headless::Driver>(options, std::move(*content.content));
}

// What the player does between two travels: answer the popups, spend on the offers in the inbox.
void play_the_inbox(game::BaseCity& city, game::Global& g) {
    if (city.horse_race_popup->visible()) city.horse_race_popup->_on_ButtonCloseRace_pressed();
    if (city.lottery_popup->visible()) city.lottery_popup->_on_LotteryCloseButton_pressed();
    game::ThreatHandler& threat = *city.threat_popup;
    if (threat.visible()) {
        if (threat.under_attack) {
            if (threat.attack_type == "hacker")
                threat._on_DIYButton_pressed();
            else
                threat._on_HideButton_pressed();
        }
        threat._on_CloseButton_pressed();
    }
    for (const auto& child : city.message_panel->messages_vbox->children()) {
        if (auto* offer = dynamic_cast<game::MessageLottery*>(child.get()); offer && offer->button_small->visible()) {
            if (!offer->button_small->disabled()) offer->_on_ButtonSmall_pressed();
        } else if (auto* race = dynamic_cast<game::MessageHorseRacing*>(child.get());
                   race && !race->bet_placed && race->horse_buttons->visible() && g.cash() >= race->bet_min) {
            race->_on_ButtonHorse_pressed(0);
            race->_on_ButtonConfirm_pressed();
        }
    }
}

void whole_run(benchmark::State& state, bool events) {
    auto driver = make_driver(7, events);
    auto& game = driver->game();
    auto& g = game.global();
    game::BaseCity& city = *dynamic_cast<game::BaseCity*>(g.city.get());
    int64_t days = 0;
    for (auto _ : state) {
        game.tree().run_event([&] { g.reset_game(); });
        while (g.current_day() < g.total_days()) {
            game.tree().run_event([&] { city._on_Travel_pressed(0); });
            game.tree().run_event([&] { play_the_inbox(city, g); });
            ++days;
        }
    }
    state.counters["time_per_day"] =
        benchmark::Counter(static_cast<double>(days), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RunEveryEventLive(benchmark::State& state) { whole_run(state, true); }
void BM_RunEventsQuiet(benchmark::State& state) { whole_run(state, false); }
BENCHMARK(BM_RunEveryEventLive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunEventsQuiet)->Unit(benchmark::kMicrosecond);

}  // namespace
