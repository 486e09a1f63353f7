#include "cloud/documents/SecurityRules.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace velquor::cloud {

namespace {

bool signed_in(const RuleRequest& r) { return r.auth_uid.has_value(); }
bool is_self(const RuleRequest& r, const std::string& uid) { return signed_in(r) && *r.auth_uid == uid; }
bool is_read(DocOp op) { return op == DocOp::Get || op == DocOp::List; }

// The shapes of the game's documents: each field's type and bounds.
enum class Kind { Text, Whole, Flag, TextList };
struct FieldRule {
    Kind kind;
    int64_t max = 0;  // characters of a text, largest whole number, entries of a list
    int64_t min = 0;  // smallest whole number
};

constexpr int64_t SHORT_TEXT = 64;
constexpr int64_t MAX_SCORE = 9007199254740992LL;  // 2^53: the game reads scores as doubles, which hold every whole number up to it
constexpr int64_t MAX_WHOLE = INT64_MAX;           // counters of the profile, kept exact
// A later version of the game may add fields to the profile; an older one keeps them as stored. A few,
// small, so that a profile cannot be made a store of anything else.
constexpr size_t MAX_EXTRA_FIELDS = 8;
constexpr size_t MAX_EXTRA_BYTES = 1024;

size_t characters(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}

using Value = DocumentFields::Value;

bool fits(const DocumentFields& doc, const Value& v, const FieldRule& rule, std::string& scratch) {
    switch (rule.kind) {
        case Kind::Text:
            return v.kind == ValueKind::String && int64_t(characters(doc.decoded(v.string, scratch))) <= rule.max;
        case Kind::Flag:
            return v.kind == ValueKind::Boolean;
        case Kind::Whole:
            // An integer, or a double with no fraction, as a client that keeps numbers as doubles sends it.
            if (v.kind == ValueKind::Integer) return v.integer >= rule.min && v.integer <= rule.max;
            if (v.kind == ValueKind::Double && v.number)
                return std::floor(v.real) == v.real && v.real >= double(rule.min) && v.real <= double(rule.max);
            return false;
        case Kind::TextList:
            if (v.kind != ValueKind::Array || int64_t(v.count) > rule.max) return false;
            for (uint32_t i = 0; i < v.count; ++i)
                if (!fits(doc, doc.element(v.first + i), {Kind::Text, SHORT_TEXT}, scratch)) return false;
            return true;
    }
    return false;
}

// Looked up by the names as they are in the document, without a copy of each.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Shape = std::unordered_map<std::string, FieldRule, NameHash, std::equal_to<>>;

const Shape& leaderboard_shape() {
    static const Shape shape = {
        {"player_name", {Kind::Text, SHORT_TEXT}},
        {"player_title", {Kind::Text, SHORT_TEXT}},
        {"icon_index", {Kind::Whole, 11, 0}},
        {"score", {Kind::Whole, MAX_SCORE, 0}},
    };
    return shape;
}

const Shape& profile_shape() {
    static const Shape shape = [] {
        Shape s = {
            {"version", {Kind::Text, SHORT_TEXT}},
            {"player_name", {Kind::Text, SHORT_TEXT}},
            {"player_title", {Kind::Text, SHORT_TEXT}},
            {"icon_index", {Kind::Whole, 11, 0}},
            {"highest_score", {Kind::Whole, MAX_WHOLE, 0}},
            {"times_reset", {Kind::Whole, MAX_WHOLE, 0}},
            {"runs_completed", {Kind::Whole, MAX_WHOLE, 0}},
            {"cities_traveled", {Kind::TextList, 256}},
            {"new_message", {Kind::Text, 1000}},
        };
        for (const char* flag : {"won_small_ball",         "won_big_ball",
                                 "won_all_ball",           "won_tweakers_cup",
                                 "won_bossup_cup",         "won_caviar_cup",
                                 "has_new_message",        "start_first_run",
                                 "hundred_runs_done",      "watched_ad",
                                 "reset_fourtwenty_times", "score_saved",
                                 "loan_success",           "loan_fail",
                                 "only_basic_messages",    "viewed_credits",
                                 "viewed_velqipedia",      "sold_for_loss",
                                 "traveled_all_cities",    "everything_unlocked",
                                 "maxed_inventory",        "debtless_day_two",
                                 "hundred_mil_reached",    "bs_pro_failed",
                                 "bs_basic_succeeded",     "fb_unlocked",
                                 "fb_fifty_owned",         "fb_hundred_owned",
                                 "ld_sixtynine_owned",     "betless_run_completed",
                                 "won_all_lottos",         "won_all_horse_races",
                                 "vq_horse_failed"})
            s.emplace(flag, FieldRule{Kind::Flag});
        return s;
    }();
    return shape;
}

const Shape& report_shape() {
    static const Shape shape = {
        {"offender", {Kind::Text, 128}}, {"offending_name", {Kind::Text, SHORT_TEXT}},
        {"other", {Kind::Flag}},         {"other_description", {Kind::Text, 500}},
        {"reporter", {Kind::Text, 128}}, {"slurs", {Kind::Flag}},
        {"threats", {Kind::Flag}},
    };
    return shape;
}

// Fields of the shape, each of its type, and at most `extra` small fields besides; `whole`: every field
// of the shape present.
bool has_shape(const DocumentFields* data, const Shape& shape, size_t extra, bool whole) {
    if (!data) return false;
    size_t count = data->fields().size();
    if (count > shape.size() + extra) return false;
    // Without extra fields, names are unique and each must be the shape's: as many as the shape has is all of them.
    if (whole && (extra != 0 || count != shape.size())) return false;
    std::string name_scratch, scratch;
    for (const auto& field : data->fields()) {
        auto it = shape.find(data->decoded(field.name, name_scratch));
        if (it == shape.end()) {
            if (extra-- == 0 || field.value.text.size > MAX_EXTRA_BYTES) return false;
        } else if (!fits(*data, field.value, it->second, scratch)) {
            return false;
        }
    }
    return true;
}

// request.resource.data.<field> == <text>; a missing field or another type is an error in the rules
// language, which denies.
bool field_equals(const DocumentFields* data, std::string_view field, const std::string& text) {
    if (!data) return false;
    auto* f = data->find(field);
    std::string scratch;
    return f && f->value.kind == ValueKind::String && data->decoded(f->value.string, scratch) == text;
}

}  // namespace

bool SecurityRules::allows(const RuleRequest& r) {
    bool writes_data = r.op == DocOp::Create || r.op == DocOp::Update;
    if (r.collection == "player_profiles") {
        // allow read, write: if isSelf(uid). A list cannot prove that every result is the caller's own.
        if (r.op == DocOp::List) return false;
        return is_self(r, r.id) && (!writes_data || has_shape(r.after, profile_shape(), MAX_EXTRA_FIELDS, false));
    }
    if (r.collection == "leaderboard") {
        if (is_read(r.op)) return true;  // the top 100 is public, also to players without an account
        return is_self(r, r.id) && (!writes_data || has_shape(r.after, leaderboard_shape(), 0, true));
    }
    if (r.collection == "daily_leaderboard") {
        // Written by the server alone, after it has played the run again; anyone may read an entry.
        return r.op == DocOp::Get;
    }
    if (r.collection == "username_reports") {
        return r.op == DocOp::Create && signed_in(r) && field_equals(r.after, "reporter", *r.auth_uid) &&
               has_shape(r.after, report_shape(), 0, true);
    }
    return false;
}

bool SecurityRules::queryable(const std::string& collection) { return collection == "leaderboard"; }

}  // namespace velquor::cloud
