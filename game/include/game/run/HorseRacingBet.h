#pragma once

#include <cstdint>
#include <string>

#include "game/content/InboxContent.h"

namespace game {

// One placed horse bet, kept by global until its race runs.
class HorseRacingBet {
public:
    int get_bet_tier() const { return bet_tier; }
    void set_bet_tier(int tier) { bet_tier = tier; }
    int64_t get_bet_amount() const { return bet_amount; }
    void set_bet_amount(int64_t amount) { bet_amount = amount; }
    const std::string& get_bet_horse_name() const { return bet_horse_name; }
    void set_bet_horse_name(std::string name) { bet_horse_name = std::move(name); }
    const std::string& get_bet_cup_name() const { return bet_cup_name; }
    void set_bet_cup_name(std::string name) { bet_cup_name = std::move(name); }
    int get_days_until_race() const { return days_until_race; }
    void set_days_until_race(int days) { days_until_race = days; }
    const std::string& get_bet_result() const { return bet_result; }
    void set_bet_result(std::string result) { bet_result = std::move(result); }
    int get_bet_place() const { return bet_place; }
    void set_bet_place(int place) { bet_place = place; }
    // The horse placed last wins nothing.
    bool lost() const { return bet_place == static_cast<int>(RaceContent::HORSES); }
    int64_t get_bet_winnings() const { return bet_winnings; }
    void set_bet_winnings(int64_t winnings) { bet_winnings = winnings; }

private:
    int bet_tier = 0;
    int64_t bet_amount = 0;
    std::string bet_horse_name;
    std::string bet_cup_name;
    int days_until_race = 7;
    std::string bet_result;     // a result word; the race leaves it as it is
    int bet_place = 0;  // 1 (the best) to RaceContent::HORSES once raced; its word is RaceContent::placement
    int64_t bet_winnings = 0;
};

}  // namespace game
