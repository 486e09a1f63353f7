#pragma once

// Bots that play whole runs through the controls, for the balance simulator and the replay tests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SimGame.h"
#include "platform/Random.h"

namespace sim {

// What a bot knows besides the screen: the item price ranges the guide shows.
struct ItemRange {
    int64_t min_price = 0, max_price = 0, max_change_rate = 0, min_change_rate = 0;
    double max_change_chance = 0;
};

class Bot {
public:
    virtual ~Bot() = default;
    // The day's moves on the city screen: trades, the inbox, the shark. Popups are answered elsewhere.
    virtual void play_day(SimGame& game, platform::Random& dice) = 0;
    // A threat is open: press one of its shown responses.
    virtual void answer_threat(SimGame& game, platform::Random& dice);
    // Which travel button to take, from 1.
    virtual int pick_city(SimGame&, platform::Random&) { return 1; }

    void set_ranges(std::vector<ItemRange> ranges) { _ranges = std::move(ranges); }

protected:
    std::vector<ItemRange> _ranges;  // in market order
};

const std::vector<std::string>& bot_names();  // random, travel, gambler, greedy, planner
std::unique_ptr<Bot> make_bot(std::string_view name);  // null for an unknown name

struct Outcome {
    uint64_t seed = 0;
    bool finished = false;   // reached the end popup
    int64_t score = 0;       // the cash-out total: cash and stock at market value less the debt
    int debt_paid_day = 0;   // the day the shark was paid, 0: never
    int stuck_day = 0;       // a day on which the bot could not go on, 0: none
    std::string stuck;       // and the refusal that stopped it
};

// Plays one seeded run from the login screen to the end popup. record: every accepted input; end_state:
// the run state at the end, as the driver's state command answers it.
Outcome play_run(uint64_t seed, std::string_view bot, const game::Content& content, const std::filesystem::path& data_dir,
                 std::function<void(const platform::Json&)> record = {}, platform::Json* end_state = nullptr);

// Plays run after run in one game, so that no screens are built per run: each run starts as the daily
// challenge's does, from its seed (the generator restarted, the inbox's schedules drawn again, the run
// reset), so that its outcome is the same whichever runs the game played before it. Not the same runs
// as play_run's, which start a fresh game from its login screen.
class RunPlayer {
public:
    RunPlayer(const game::Content& content, std::filesystem::path data_dir);
    ~RunPlayer();
    Outcome play(uint64_t seed, std::string_view bot);

private:
    const game::Content& _content;
    std::filesystem::path _data_dir;
    std::unique_ptr<SimGame> _game;
};

// The daily challenge of `day` played by a bot through the start menu's Daily button; log: the run log
// the game itself recorded, as it would post it.
Outcome play_daily(const std::string& day, std::string_view bot, const game::Content& content, const std::filesystem::path& data_dir,
                   std::string* log);

}  // namespace sim
