#pragma once

// Arranges a run's state directly, as no screen of the game may: tests start from the state a rule
// needs instead of playing up to it. Nothing is announced; a test that needs redrawn labels asks for them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/run/Global.h"

namespace testing_support {

struct RunSetup {
    explicit RunSetup(game::Global& g)
        : cash(g._cash),
          debt(g._debt),
          current_day(g._current_day),
          total_days(g._total_days),
          reward_tier(g._reward_tier),
          inventory(g._inventory),
          item_prices(g._item_prices),
          runner_name(g._runner_name),
          lottery_tickets(g._lottery_tickets),
          horse_bets(g._horse_bets) {}

    int64_t& cash;
    int64_t& debt;
    int& current_day;
    int& total_days;
    int& reward_tier;
    std::map<std::string, int64_t>& inventory;
    std::map<std::string, int64_t>& item_prices;
    std::string& runner_name;
    std::vector<game::LotteryTicket>& lottery_tickets;
    std::vector<game::HorseRacingBet>& horse_bets;
};

}  // namespace testing_support
