/*
 * Converts player profiles and run scores into the forms they are stored in, and reads stored
 * profiles back. One visitor per record pairs each stored name with its field, and every
 * conversion walks that visitor, so a field added there is written, and for profiles also merged,
 * without further edits. Reading goes through merge, where the take overloads check the kind of
 * each value and keep the current one when it does not fit.
 */
#include "game/accounts/ProfileRecords.h"

#include <cmath>
#include <limits>

namespace game {

using platform::Json;

namespace {

// The only place the stored names are spelt: each record's fields in their stored order.
template <class Profile, class Visit>
void each_field(Profile& p, Visit&& f) {
    // Profile is deduced, so a const record hands out read-only references to the writers while
    // merge gets references it can assign through. Renaming a string here makes merge miss values
    // stored under the old name, and the field then keeps what it had.
    f("version", p.version);
    f("player_name", p.player_name);
    f("player_title", p.player_title);
    f("icon_index", p.icon_index);
    f("highest_score", p.highest_score);
    f("times_reset", p.times_reset);
    f("runs_completed", p.runs_completed);
    f("cities_traveled", p.cities_traveled);
    f("won_small_ball", p.won_small_ball);
    f("won_big_ball", p.won_big_ball);
    f("won_all_ball", p.won_all_ball);
    f("won_tweakers_cup", p.won_tweakers_cup);
    f("won_bossup_cup", p.won_bossup_cup);
    f("won_caviar_cup", p.won_caviar_cup);
    f("has_new_message", p.has_new_message);
    f("new_message", p.new_message);
    f("start_first_run", p.start_first_run);
    f("hundred_runs_done", p.hundred_runs_done);
    f("watched_ad", p.watched_ad);
    f("reset_fourtwenty_times", p.reset_fourtwenty_times);
    f("score_saved", p.score_saved);
    f("loan_success", p.loan_success);
    f("loan_fail", p.loan_fail);
    f("only_basic_messages", p.only_basic_messages);
    f("viewed_credits", p.viewed_credits);
    f("viewed_velqipedia", p.viewed_velqipedia);
    f("sold_for_loss", p.sold_for_loss);
    f("traveled_all_cities", p.traveled_all_cities);
    f("everything_unlocked", p.everything_unlocked);
    f("maxed_inventory", p.maxed_inventory);
    f("debtless_day_two", p.debtless_day_two);
    f("hundred_mil_reached", p.hundred_mil_reached);
    f("bs_pro_failed", p.bs_pro_failed);
    f("bs_basic_succeeded", p.bs_basic_succeeded);
    f("fb_unlocked", p.fb_unlocked);
    f("fb_fifty_owned", p.fb_fifty_owned);
    f("fb_hundred_owned", p.fb_hundred_owned);
    f("ld_sixtynine_owned", p.ld_sixtynine_owned);
    f("betless_run_completed", p.betless_run_completed);
    f("won_all_lottos", p.won_all_lottos);
    f("won_all_horse_races", p.won_all_horse_races);
    f("vq_horse_failed", p.vq_horse_failed);
}

template <class Score, class Visit>
void each_score_field(Score& s, Visit&& f) {
    f("player_name", s.player_name);
    f("player_title", s.player_title);
    f("icon_index", s.icon_index);
    f("score", s.score);
}

// A stored value of the field's kind replaces it; anything else leaves it.
void take(std::string& field, const Json& v) {
    if (v.is_string()) field = v.get<std::string>();
}

// Numbers and strings do not count as booleans: a stored 1 or "true" leaves the field alone.
void take(bool& field, const Json& v) {
    if (v.is_boolean()) field = v.get<bool>();
}

void take(int64_t& field, const Json& v) {
    // Tested first because is_number_integer is also true for unsigned values. A number above
    // 9223372036854775807 does not fit int64_t, so the field keeps its value instead of wrapping
    // to a negative one.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) field = v.get<int64_t>();
    } else if (v.is_number_integer()) {
        field = v.get<int64_t>();
    } else if (v.is_number_float()) {
        // A whole number another client stored as a real: its whole part, when it has one in range.
        const double d = v.get<double>();
        // The bound lies just under the int64_t limit of about 9.223e18, which keeps the cast
        // defined. The cast cuts towards zero, so 12.9 gives 12 and -3.7 gives -3; NaN and
        // infinity leave the field unchanged.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18) field = static_cast<int64_t>(d);
    }
}

// Only the outer kind is checked; the elements of the array are taken as they come.
void take(Json& field, const Json& v) {
    if (v.is_array()) field = v;
}

// The visitors are templates and cannot be passed as plain arguments, so callers wrap them in a
// generic lambda and hand that in as each. The output keeps the visitor's order.
template <class Record, class Each>
platform::DocumentFields fields_of(const Record& r, Each each) {
    platform::DocumentFields out;
    each(r, [&](const char* name, const auto& value) { out.emplace_back(name, Json(value)); });
    return out;
}

template <class Record, class Each>
Json json_of(const Record& r, Each each) {
    Json j = Json::object();
    each(r, [&](const char* name, const auto& value) { j[name] = value; });
    return j;
}

}  // namespace

platform::DocumentFields PlayerProfile::to_fields() const {
    return fields_of(*this, [](const PlayerProfile& p, auto&& f) { each_field(p, f); });
}

Json PlayerProfile::to_json() const {
    return json_of(*this, [](const PlayerProfile& p, auto&& f) { each_field(p, f); });
}

// Hands each field straight to the text builder, without first making a Json object as to_json
// does.
void PlayerProfile::write_json(std::string& out) const {
    platform::JsonObjectText object;
    each_field(*this, [&](const char* name, const auto& value) { object.put(name, value); });
    object.append_to(out);
}

// Changes only what the stored object holds in the right kind. With {"player_name": "Ann",
// "icon_index": "3"} the name is taken, while icon_index stays because its value is a string.
// Unknown names are ignored, and anything but an object changes nothing.
void PlayerProfile::merge(const Json& stored) {
    if (!stored.is_object()) return;
    each_field(*this, [&](const char* name, auto& field) {
        if (auto it = stored.find(name); it != stored.end()) take(field, *it);
    });
}

platform::DocumentFields RunScore::to_fields() const {
    return fields_of(*this, [](const RunScore& s, auto&& f) { each_score_field(s, f); });
}

Json RunScore::to_json() const {
    return json_of(*this, [](const RunScore& s, auto&& f) { each_score_field(s, f); });
}

}  // namespace game
