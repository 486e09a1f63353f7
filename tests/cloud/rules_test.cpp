// The security rules as a table: the same cases firestore.rules must answer the same way.
#include <gtest/gtest.h>

#include <list>

#include "cloud/documents/SecurityRules.h"

namespace velquor::cloud {
namespace {

using json = nlohmann::ordered_json;

// Each row of the table is one request and the verdict expected for it. Many rows differ from a
// neighbour in a single point, such as the owner, the signed-in user or one field, so a failing
// row points at the condition that broke.
TEST(CloudRules, EveryCollectionAllowsExactlyWhatTheRulesFileSays) {
    // Only the reporter varies, so a report that is allowed and one that is refused differ in
    // nothing but whose uid they carry.
    auto report = [](const char* reporter) {
        return json{{"offender", {{"stringValue", "you"}}},    {"offending_name", {{"stringValue", "Name"}}},
                    {"other", {{"booleanValue", false}}},      {"other_description", {{"stringValue", ""}}},
                    {"reporter", {{"stringValue", reporter}}}, {"slurs", {{"booleanValue", true}}},
                    {"threats", {{"booleanValue", false}}}};
    };
    const json own_report = report("me");
    const json foreign_report = report("you");
    // Complete except for the reporter: a missing field must be refused just as a foreign one is.
    json no_reporter = report("me");
    no_reporter.erase("reporter");
    const json entry = {{"player_name", {{"stringValue", "Me"}}},
                        {"player_title", {{"stringValue", "Affiliate"}}},
                        {"icon_index", {{"integerValue", "3"}}},
                        {"score", {{"integerValue", "120"}}}};
    // A valid score without the name, title and icon; creating a leaderboard entry from it must be
    // refused.
    const json score_alone = {{"score", {{"integerValue", "120"}}}};
    const json profile = {{"player_name", {{"stringValue", "Me"}}}, {"highest_score", {{"integerValue", "120"}}}};
    // The same values as in profile, but highest_score is typed as a string, so the type alone
    // decides the refusal.
    const json bad_profile = {{"player_name", {{"stringValue", "Me"}}}, {"highest_score", {{"stringValue", "120"}}}};
    // The rules read documents as the writes hand them over: in their stored text.
    std::list<DocumentFields> texts;
    // Returns a pointer into texts, or null when the case has no document. A list never moves its
    // elements, so earlier pointers stay valid as more are added; a vector could reallocate and
    // leave them dangling.
    auto fields = [&texts](const json* j) { return j ? &texts.emplace_back(DocumentFields::from_canonical(*j)) : nullptr; };
    struct Case {
        DocOp op;
        std::string collection, id;
        std::optional<std::string> uid;
        // The document as the write would leave it; null for reads, lists and deletes.
        const json* after;
        bool allowed;
    };
    // nobody is left empty and stands for a request without a signed-in user.
    const std::optional<std::string> me = "me", nobody;
    const std::vector<Case> cases = {
        {DocOp::Get, "player_profiles", "me", me, nullptr, true},
        {DocOp::Update, "player_profiles", "me", me, &profile, true},
        {DocOp::Create, "player_profiles", "me", me, &profile, true},
        {DocOp::Create, "player_profiles", "me", me, &bad_profile, false},
        {DocOp::Delete, "player_profiles", "me", me, nullptr, true},
        {DocOp::Get, "player_profiles", "you", me, nullptr, false},
        {DocOp::Update, "player_profiles", "you", me, &profile, false},
        {DocOp::Get, "player_profiles", "me", nobody, nullptr, false},
        {DocOp::List, "player_profiles", "", me, nullptr, false},
        {DocOp::Get, "leaderboard", "you", nobody, nullptr, true},
        {DocOp::List, "leaderboard", "", nobody, nullptr, true},
        {DocOp::Create, "leaderboard", "me", me, &entry, true},
        {DocOp::Create, "leaderboard", "me", me, &profile, false},
        {DocOp::Create, "leaderboard", "me", me, &score_alone, false},
        {DocOp::Update, "leaderboard", "you", me, &entry, false},
        {DocOp::Create, "leaderboard", "me", nobody, &entry, false},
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
    // The message prints the operation as its number in DocOp, since the enum has no text form
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(SecurityRules::allows({c.op, c.collection, c.id, c.uid, fields(c.after)}), c.allowed)
            << c.collection << "/" << c.id << " op " << int(c.op) << " as " << c.uid.value_or("(none)");
}

}  // namespace
}  // namespace velquor::cloud
