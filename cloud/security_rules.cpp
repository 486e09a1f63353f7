#include "cloud/security_rules.h"

namespace velquor::cloud {

namespace {

bool signed_in(const RuleRequest& r) { return r.auth_uid.has_value(); }
bool is_self(const RuleRequest& r, const std::string& uid) { return signed_in(r) && *r.auth_uid == uid; }
bool is_read(DocOp op) { return op == DocOp::Get || op == DocOp::List; }

// request.resource.data.<field> == <text>; a missing field or another type is an error in the rules
// language, which denies.
bool field_equals(const nlohmann::ordered_json* data, const char* field, const std::string& text) {
    if (!data || !data->is_object()) return false;
    auto it = data->find(field);
    if (it == data->end()) return false;
    auto s = it->find("stringValue");
    return s != it->end() && s->is_string() && s->get<std::string>() == text;
}

}  // namespace

bool SecurityRules::allows(const RuleRequest& r) {
    if (r.collection == "player_profiles") {
        // allow read, write: if isSelf(uid). A list cannot prove that every result is the caller's own.
        if (r.op == DocOp::List) return false;
        return is_self(r, r.id);
    }
    if (r.collection == "leaderboard") {
        if (is_read(r.op)) return true;  // the top 100 is public, also to players without an account
        return is_self(r, r.id);
    }
    if (r.collection == "username_reports") {
        return r.op == DocOp::Create && signed_in(r) && field_equals(r.after, "reporter", *r.auth_uid);
    }
    return false;
}

bool SecurityRules::queryable(const std::string& collection) { return collection == "leaderboard"; }

}  // namespace velquor::cloud
