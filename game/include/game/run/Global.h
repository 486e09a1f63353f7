#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/NodeRef.h"
#include "platform/Json.h"
#include "platform/Random.h"
#include "game/run/Front.h"
#include "game/run/HorseRacingBet.h"
#include "game/run/LotteryTicket.h"
#include "game/run/RunHistory.h"
#include "game/run/RunScreens.h"

namespace engine {
class SceneTree;
}
namespace platform {
class Console;
}  // namespace platform
namespace testing_support {
struct RunSetup;
}

namespace game {

// The run in progress and the rules that move it on. One per game, alive from start-up to exit;
// it outlives every screen, which is why it holds screens only through weak handles.
//
// The run's facts (cash, debt, day, ledger, prices, tier, tickets, bets, result) are private: only the
// verbs below change them, each keeping the run's invariants and announcing the change once, through
// the broadcast the game names (`update_money_ui` to "money_ui", `next_day` to "city" then "item").
// Screens read the facts through the accessors and redraw when the broadcast reaches them.
class Global {
public:
    Global(engine::SceneTree& tree, Front& front, platform::Random& random, platform::Console& console);

    static constexpr double INTEREST = 1.075;
    static constexpr int64_t MAX_QUANTITY = 100;  // units of one item the stash holds

    // Reading the run.
    int64_t starting_cash() const { return _starting_cash; }
    int64_t starting_debt() const { return _starting_debt; }
    int64_t cash() const { return _cash; }
    int64_t debt() const { return _debt; }
    int current_day() const { return _current_day; }
    int total_days() const { return _total_days; }
    int reward_tier() const { return _reward_tier; }
    int item_level() const { return _item_level; }  // how far the district's window of rows has slid
    int64_t max_quantity() const { return MAX_QUANTITY; }
    const std::map<std::string, int64_t>& inventory() const { return _inventory; }  // the ledger: units held per item
    const std::map<std::string, int64_t>& item_prices() const { return _item_prices; }  // today's price of every item
    int64_t held(const std::string& item_name) const;   // units in the ledger, 0 without an entry
    int64_t price(const std::string& item_name) const;  // today's price, 0 before the row drew one
    int64_t stock_value() const;                        // the ledger at today's prices
    const std::vector<LotteryTicket>& lottery_tickets() const { return _lottery_tickets; }  // oldest first
    const std::vector<HorseRacingBet>& horse_bets() const { return _horse_bets; }           // oldest first
    int64_t final_score() const { return _final_score; }
    int64_t final_debt() const { return _final_debt; }
    const std::string& runner_name() const { return _runner_name; }
    const RunHistory& history() const { return _history; }  // the run day by day, for its chart
    // Which run this is: every reset starts the next one. Finished: its score has been recorded.
    uint64_t run_number() const { return _run_number; }
    bool finished() const { return _finished; }
    // An item's price on each day of the run it had one, oldest first, today's last.
    std::vector<int64_t> price_history(const std::string& item_name) const;

    // Keeping the run in progress in the data directory (RUN_FILE): written whenever the game settles
    // after a change of the run (a day, a trade, a ticket, a bet, a threat answered), read back at
    // start-up, removed when the run ends or starts over. A file that is damaged, cut short, of
    // another version or not the game's own is set aside with one console line and never trusted.
    void set_keeping(bool on) { _keeping = on; }
    // This run alone is not kept: the daily challenge's, whose record of inputs is what the server
    // plays again, and which a resumed game could not go on recording. Until the next run starts.
    void leave_run_unkept() {
        _forget_kept_run();
        _run_unkept = true;
    }
    // At start-up, before the screens are built: reads a kept run and takes on its facts. The screens'
    // own parts follow in ready_global, once they exist.
    void load_kept_run();
    bool resumed_run() const { return _resumed; }  // a kept run was taken on: the start menu offers Continue
    // A screen's own part of the run changed (a message deleted, a threat answered).
    void note_run_changed() { _run_changed = true; }
    bool keep_run();  // writes the file now; false (and a console line) when it could not be written
    // While held, a change is kept once when the hold ends rather than at every settle: a driver given
    // many commands at once keeps the run once, before it answers them.
    void hold_keeping(bool on) {
        _keep_held = on;
        if (!on && _run_changed) keep_run();
    }
    platform::Json kept_run() const;  // what keep_run writes

    // A big event of today, for the run's story.
    void mark_event(RunEvent e) { _history.mark(_current_day, e); }

    // Day cycle.
    void ready_global();
    void next_day();
    void reset_game();
    void check_reward_level();
    void update_money_group_ui();

    // Prices: each row draws its own and records it here.
    void record_price(const std::string& item_name, int64_t price);
    bool has_price(const std::string& item_name) const { return _item_prices.count(item_name) > 0; }
    // Where an item's price is kept (null before it has one), for a row that reads its own on every
    // redraw: the place holds while prices_version() stays the same. A price list only grows or is
    // replaced whole, and a growing list moves no entry.
    const int64_t* price_slot(const std::string& item_name) const;
    uint64_t prices_version() const { return _prices_replaced << 32 | _item_prices.size(); }
    // record_price for a row that holds that place, looked up at `version`: no lookup while it holds.
    void record_price(const int64_t* slot, uint64_t version, const std::string& item_name, int64_t price);
    // The district records each change of its level, so that rebuilt screens show the same rows.
    void record_item_level(int level) { _item_level = level; }

    // Ledger.
    bool buy_item(const std::string& item_name, int64_t item_price, int64_t item_quantity);
    bool sell_item(const std::string& item_name, int64_t item_price, int64_t item_quantity);
    int64_t check_inventory_value();
    // A police interception: half of one random holding (rounded up) is lost.
    std::string loose_drugs();
    std::string check_saved_drugs();

    // The loan shark takes the whole debt or nothing; true when paid.
    bool pay_shark();
    // A paid threat response; false (and nothing taken) when the cash does not cover it.
    bool pay_for_protection(int64_t price);
    // Cash lost to hackers.
    void lose_cash(int64_t amount);
    // The developer keys.
    void add_cash(int64_t amount);
    void skip_to_day(int day);

    // The end of a run: the summary records the gross, the finish the score.
    void set_runner_name(std::string name);
    void record_cash_out(int64_t gross);
    int64_t record_finish();

    // Lotto tickets and horse bets.
    bool lottery_ticket_purchased(const LotteryTicket& ticket);
    int64_t process_lottery_ticket();
    int64_t get_lottery_reward(int ticket_size, int tier);
    void send_lottery_reciept(int64_t ticket_cost, int tier, int64_t winnings);
    bool horse_racing_bet_placed(const HorseRacingBet& bet);
    bool is_race_day();
    HorseRacingBet process_horse_bet();
    HorseRacingBet get_race_winnings(HorseRacingBet bet);
    void send_horse_bet_receipt(const HorseRacingBet& bet);

    // Builds the screens again from the splash screen, signed out; the three services keep their state.
    void restart_game();
    void set_first_screen(std::function<std::unique_ptr<engine::Node>()> make) { _first_screen = std::move(make); }

    platform::Console& console() { return _console; }
    platform::Random& random() { return _random; }
    engine::SceneTree& tree() { return _tree; }

private:
    friend struct testing_support::RunSetup;  // tests arrange a state without playing up to it

    std::vector<MarketRow*> _rows() const;
    std::string _random_ledger_entry();
    void _changed() { _run_changed = true; }
    bool _take_kept_facts(const platform::Json& run, bool apply);
    void _resume_kept_parts();
    void _set_kept_run_aside(const std::string& problem);
    void _forget_kept_run();

    int64_t _starting_cash = 2500;
    int64_t _starting_debt = 5000;
    int64_t _cash = 2500;
    int64_t _debt = 5000;
    int _current_day = 1;
    int _total_days = 30;
    int _reward_tier = 0;
    int _item_level = 0;
    std::map<std::string, int64_t> _inventory;
    std::map<std::string, int64_t> _item_prices;
    uint64_t _prices_replaced = 0;
    std::map<std::string, engine::NodeRef<MarketRow>> _drugs;  // the row showing each item
    int64_t _final_score = 0;
    int64_t _final_debt = 0;
    std::string _runner_name = "VelqPlayer";
    std::vector<LotteryTicket> _lottery_tickets;
    std::vector<HorseRacingBet> _horse_bets;
    RunHistory _history;
    uint64_t _run_number = 0;
    bool _finished = false;
    bool _keeping = true;
    bool _run_changed = false;
    bool _keep_held = false;
    bool _resumed = false;
    bool _run_unkept = false;
    std::optional<platform::Json> _kept_parts;  // read at start-up, waiting for the screens
    std::optional<platform::Random::State> _kept_random;

    engine::SceneTree& _tree;
    Front& _front;  // the screens the run calls back into
    platform::Random& _random;
    platform::Console& _console;
    std::function<std::unique_ptr<engine::Node>()> _first_screen;
};

}  // namespace game
