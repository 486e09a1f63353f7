// A whole 30-day run with the inbox and every event system live (scheduled senders, threats, lotto, races),
// played the way a curious player would: buy a ticket from every offer, bet on every invitation, answer
// every threat. Compared with the same run with the events quiet, it shows what the events cost per day.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Driver.h"
#include "Player.h"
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

// The controls a player reaches for, looked up once.
struct Controls {
    explicit Controls(bench::Player& p)
        : travel(p.at("ButtonTravel")),
          first_city(p.at("TravelButton1")),
          inbox(p.at("ButtonMessage")),
          badge(p.at("MessageNotification")),
          close_inbox(p.at("MessagesCloseButton")),
          messages(p.at("MessagesVBox")),
          race_popup(p.at("HorseRacePopup")),
          close_race(p.at("ButtonCloseRace")),
          lottery_popup(p.at("LotteryPopup")),
          close_lottery(p.at("LotteryCloseButton")),
          threat_popup(p.at("ThreatPopup")),
          hide(p.at("HideButton")),
          diy(p.at("DIYButton")),
          close_threat(p.at("ThreatCloseButton")),
          close_auto_sell(p.at("CloseAutosSellButton")) {}
    engine::Node *travel, *first_city, *inbox, *badge, *close_inbox, *messages, *race_popup, *close_race, *lottery_popup, *close_lottery,
        *threat_popup, *hide, *diy, *close_threat, *close_auto_sell;
};

// What the player does between two travels: answer the popups (the top one first), then open the inbox
// and spend on its offers.
void play_the_inbox(bench::Player& p, const Controls& c, game::Global& g) {
    using bench::Player;
    if (Player::shown(c.race_popup)) p.press(c.close_race);
    if (Player::shown(c.lottery_popup)) p.press(c.close_lottery);
    if (Player::shown(c.threat_popup)) {
        // The free answer of whichever attack it is; the other pair is hidden and refused.
        if (!p.press(c.diy)) p.press(c.hide);
        p.press(c.close_threat);
    }
    // New messages show on the badge; without them there is nothing to read.
    if (!Player::shown(c.badge) || !p.press(c.inbox)) return;
    for (const auto& child : c.messages->children()) {
        if (auto* offer = dynamic_cast<game::MessageLottery*>(child.get())) {
            p.press(offer->find("ButtonSmall"));
        } else if (auto* race = dynamic_cast<game::MessageHorseRacing*>(child.get()); race && g.cash() >= race->smallest_bet()) {
            if (p.press(race->find("ButtonHorse1"))) p.press(race->find("ButtonConfirm"));
        }
    }
    p.press(c.close_inbox);
}

void whole_run(benchmark::State& state, bool events) {
    auto driver = make_driver(7, events);
    auto& game = driver->game();
    auto& g = game.global();
    bench::Player player(game.tree());
    player.enter_city();
    const Controls controls(player);
    int64_t days = 0;
    for (auto _ : state) {
        game.tree().run_event([&] { g.reset_game(); });
        while (g.current_day() < g.total_days()) {
            player.press(controls.travel);
            player.press(controls.first_city);
            play_the_inbox(player, controls, g);
            if (bench::Player::shown(controls.close_auto_sell)) player.press(controls.close_auto_sell);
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
