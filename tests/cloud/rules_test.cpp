// The security rules as a table: the same cases firestore.rules must answer the same way.
#include <gtest/gtest.h>

#include "cloud/security_rules.h"

namespace velquor::cloud {
namespace {

using json = nlohmann::ordered_json;

TEST(CloudRules, EveryCollectionAllowsExactlyWhatTheRulesFileSays) {
    const json own_report = {{"reporter", {{"stringValue", "me"}}}};
    const json foreign_report = {{"reporter", {{"stringValue", "you"}}}};
    const json no_reporter = {{"offender", {{"stringValue", "you"}}}};
    struct Case {
        DocOp op;
        std::string collection, id;
        std::optional<std::string> uid;
        const json* after;
        bool allowed;
    };
    const std::optional<std::string> me = "me", nobody;
    const std::vector<Case> cases = {
        {DocOp::Get, "player_profiles", "me", me, nullptr, true},
        {DocOp::Update, "player_profiles", "me", me, &no_reporter, true},
        {DocOp::Create, "player_profiles", "me", me, &no_reporter, true},
        {DocOp::Delete, "player_profiles", "me", me, nullptr, true},
        {DocOp::Get, "player_profiles", "you", me, nullptr, false},
        {DocOp::Update, "player_profiles", "you", me, &no_reporter, false},
        {DocOp::Get, "player_profiles", "me", nobody, nullptr, false},
        {DocOp::List, "player_profiles", "", me, nullptr, false},
        {DocOp::Get, "leaderboard", "you", nobody, nullptr, true},
        {DocOp::List, "leaderboard", "", nobody, nullptr, true},
        {DocOp::Create, "leaderboard", "me", me, &no_reporter, true},
        {DocOp::Update, "leaderboard", "you", me, &no_reporter, false},
        {DocOp::Create, "leaderboard", "me", nobody, &no_reporter, false},
        {DocOp::Create, "username_reports", "r1", me, &own_report, true},
        {DocOp::Create, "username_reports", "r1", me, &foreign_report, false},
        {DocOp::Create, "username_reports", "r1", me, &no_reporter, false},
        {DocOp::Create, "username_reports", "r1", nobody, &own_report, false},
        {DocOp::Update, "username_reports", "r1", me, &own_report, false},
        {DocOp::Get, "username_reports", "r1", me, nullptr, false},
        {DocOp::List, "username_reports", "", me, nullptr, false},
        {DocOp::Delete, "username_reports", "r1", me, nullptr, false},
        {DocOp::Get, "anything_else", "me", me, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecurityRules::allows({c.op, c.collection, c.id, c.uid, c.after}), c.allowed)
            << c.collection << "/" << c.id << " op " << int(c.op) << " as " << c.uid.value_or("(none)");
}

}  // namespace
}  // namespace velquor::cloud
