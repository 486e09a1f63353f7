#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/NodeRef.h"
#include "engine/Signal.h"
#include "engine/ui/Control.h"
#include "game/events/HorseRacingBet.h"
#include "game/events/LotteryTicket.h"

namespace engine {
class SceneTree;
}
namespace platform {
class Console;
class Random;
}  // namespace platform

namespace game {

class BaseCity;
class BaseDistrict;
class BaseItem;

// The run in progress and the rules that move it on. One per game, alive from start-up to exit;
// it outlives every screen, which is why it holds screens only through weak handles.
class Global {
public:
    Global(engine::SceneTree& tree, platform::Random& random, platform::Console& console);

    // Run state.
    int64_t starting_cash = 2500;
    int64_t starting_debt = 5000;
    int64_t cash = 2500;
    int64_t debt = 5000;
    int current_day = 1;
    int total_days = 30;
    static constexpr double INTEREST = 1.075;
    int reward_tier = 0;
    int64_t max_quantity = 100;
    std::map<std::string, int64_t> inventory;                // the ledger: units held per item
    std::map<std::string, int64_t> item_prices;              // today's price of every item
    std::map<std::string, engine::NodeRef<BaseItem>> drugs;  // the row showing each item
    std::vector<engine::NodeRef<BaseItem>> items;            // the group "item", fetched afresh before use
    int64_t final_score = 0;
    int64_t final_debt = 0;
    std::string runner_name = "VelqPlayer";
    std::vector<LotteryTicket> lottery_tickets;  // bought, not yet drawn, oldest first
    std::vector<HorseRacingBet> horse_bets;      // placed, not yet raced, oldest first
    engine::NodeRef<BaseCity> city;
    engine::NodeRef<BaseDistrict> district;
    engine::NodeRef<BaseItem> current_item;
    engine::NodeRef<engine::Control> current_scene;
    bool has_internet = false;

    // Day cycle.
    void ready_global();
    void next_day();
    void reset_game();
    void check_reward_level();
    void update_money_group_ui();

    // Ledger.
    bool buy_item(const std::string& item_name, int64_t item_price, int64_t item_quantity);
    bool sell_item(const std::string& item_name, int64_t item_price, int64_t item_quantity);
    int64_t check_inventory_value();
    std::string loose_drugs();
    std::string check_saved_drugs();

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

    // The back action: exactly one handler is bound at a time; binding replaces the previous one.
    engine::Signal<> go_back;
    engine::NodeRef<engine::Node> back_node;
    std::string back_function;
    void connect_back_button(engine::Node& node, std::string function, std::function<void()> handler);
    void raise_go_back() { go_back.emit(); }
    // What an overlay keeps when it opens, to hand the back action back to whatever had it.
    struct BackBinding {
        engine::NodeRef<engine::Node> node;
        std::string function;
        std::function<void()> handler;
    };
    BackBinding back_binding() const;
    bool restore_back_binding(const BackBinding& binding);  // false when its node is gone
    // An overlay closing: the binding it found when it opened, while that control is still shown (the
    // end popup, the feedback page, an open row); else the screen in front takes the back action.
    void hand_back_action(const BackBinding& saved);

    // Builds the screens again from the splash screen, signed out; the three services keep their state.
    void restart_game();
    // The connectivity monitor's one bound success handler; binding replaces the previous one.
    engine::NodeRef<engine::Node> connection_node;
    std::string connection_function;
    void connect_cnc_success(engine::Node& node, std::string function, std::function<void()> handler);

    platform::Console& console() { return _console; }
    platform::Random& random() { return _random; }
    engine::SceneTree& tree() { return _tree; }

private:
    void _refresh_items();
    std::string _random_ledger_entry();

    engine::SceneTree& _tree;
    platform::Random& _random;
    platform::Console& _console;
    uint64_t _back_connection = 0;
    std::function<void()> _back_handler;
    uint64_t _cnc_connection = 0;
};

}  // namespace game
