#pragma once

#include <cstdint>
#include <string>

#include "platform/FirestoreValues.h"
#include "platform/Json.h"

namespace game {

// The signed-in player's profile: one document per account in "player_profiles". Typed fields, so a
// misspelt name fails to compile; the stored names and their order live in one table, in the .cpp.
struct PlayerProfile {
    std::string version = "1.0.0";
    std::string player_name = "VelqPlayer";
    std::string player_title = "Affiliate";
    int64_t icon_index = 0;
    int64_t highest_score = 0;
    int64_t times_reset = 0;
    int64_t runs_completed = 0;
    platform::Json cities_traveled = platform::Json::array();  // stored only: kept as it came
    bool won_small_ball = false;
    bool won_big_ball = false;
    bool won_all_ball = false;
    bool won_tweakers_cup = false;
    bool won_bossup_cup = false;
    bool won_caviar_cup = false;
    bool has_new_message = false;
    std::string new_message;
    bool start_first_run = false;
    bool hundred_runs_done = false;
    bool watched_ad = false;
    bool reset_fourtwenty_times = false;
    bool score_saved = false;
    bool loan_success = false;
    bool loan_fail = false;
    bool only_basic_messages = false;
    bool viewed_credits = false;
    bool viewed_velqipedia = false;
    bool sold_for_loss = false;
    bool traveled_all_cities = false;
    bool everything_unlocked = false;
    bool maxed_inventory = false;
    bool debtless_day_two = false;
    bool hundred_mil_reached = false;
    bool bs_pro_failed = false;
    bool bs_basic_succeeded = false;
    bool fb_unlocked = false;
    bool fb_fifty_owned = false;
    bool fb_hundred_owned = false;
    bool ld_sixtynine_owned = false;
    bool betless_run_completed = false;
    bool won_all_lottos = false;
    bool won_all_horse_races = false;
    bool vq_horse_failed = false;

    // The stored document: every field under its name, in the stored order.
    platform::DocumentFields to_fields() const;
    platform::Json to_json() const;  // an object (member order is not kept by the JSON type)
    void write_json(std::string& out) const;  // to_json() as JSON text, written from the fields
    // The read answer's merge: each field, in order, takes the stored value when there is one of its
    // kind; members it does not know, and values of another kind, leave the field as it is.
    void merge(const platform::Json& stored);
};

// The published score: one document per account in "leaderboard", rewritten at each new best.
struct RunScore {
    std::string player_name;
    std::string player_title;
    int64_t icon_index = 0;
    int64_t score = 0;

    platform::DocumentFields to_fields() const;
    platform::Json to_json() const;
};

}  // namespace game
