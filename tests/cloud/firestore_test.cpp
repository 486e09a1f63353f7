// The document database over real HTTP: the operations, the Value encoding, the rules as the server
// enforces them, concurrency and restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cloud/storage/SqliteDb.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

using nlohmann::json;

// Wraps a map of typed values as a request body. nlohmann::json keeps object keys sorted, so
// bodies built here list their fields alphabetically; a test that cares about the client's order
// has to write the JSON text by hand.
std::string fields(const json& f) { return json{{"fields", f}}.dump(); }
json str(const std::string& s) { return {{"stringValue", s}}; }
// The number travels as a decimal string, so the whole int64 range survives JSON readers that hold
// numbers as doubles. num(3) gives {"integerValue":"3"}.
json num(int64_t n) { return {{"integerValue", std::to_string(n)}}; }
json flag(bool b) { return {{"booleanValue", b}}; }
// A leaderboard entry and a report as the game writes them.
json entry(int64_t score, const std::string& name = "P") {
    // Holds the four fields an entry must have, all with values the rules accept as long as the
    // score is acceptable. The rule cases start from this and spoil one thing at a time, so a
    // refusal can be pinned on that one change.
    return {{"player_name", str(name)}, {"player_title", str("Affiliate")}, {"icon_index", num(0)}, {"score", num(score)}};
}
// A complete report the rules accept when the reporter is the caller. Both arguments are uids, and
// the reporter comes first although the offender is the first field in the body.
json report(const std::string& reporter, const std::string& offender) {
    return {{"offender", str(offender)}, {"offending_name", str("Name")}, {"other", flag(false)},  {"other_description", str("")},
            {"reporter", str(reporter)}, {"slurs", flag(true)},           {"threats", flag(false)}};
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own server
// and two fresh accounts, and no document carries over from one test to another.
class CloudFirestore : public ::testing::Test {
protected:
    // Must stay above the accounts: members are initialised in declaration order, and the sign-ups
    // below already talk to this server.
    TestServer s;
    Account alice = s.sign_up("alice@example.com");
    Account bob = s.sign_up("bob@example.com");
};

// One document is taken through its whole life, and each step relies on the state the step before
// left behind: missing, created, masked, replaced, emptied, deleted, then created again by a
// masked write. Moving a step changes what the later ones should see.
TEST_F(CloudFirestore, GetCreateAndPatchFollowFirestoresSemantics) {
    const std::string path = "scratch/" + alice.uid;
    auto missing = s.doc("GET", path, "", alice.id_token);
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.error_status(), "NOT_FOUND");
    EXPECT_EQ(missing.json()["error"]["message"],
              "Document \"projects/demo-velquor/databases/(default)/documents/" + path + "\" not found.");

    auto created = s.doc("POST", "scratch?documentId=" + alice.uid,
                         fields({{"player_name", str("Alice")}, {"icon_index", num(3)}, {"runs_completed", num(1)}}), alice.id_token);
    ASSERT_EQ(created.status, 200u) << created.body;
    EXPECT_EQ(created.json()["name"], "projects/demo-velquor/databases/(default)/documents/" + path);
    // The body is a valid empty document, so the id already in use is the only ground for the 409.
    auto again = s.doc("POST", "scratch?documentId=" + alice.uid, fields({}), alice.id_token);
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(again.error_status(), "ALREADY_EXISTS");

    // With a mask: named fields set or (absent from the body) deleted, the rest kept.
    auto masked = s.doc("PATCH", path + "?updateMask.fieldPaths=player_name&updateMask.fieldPaths=icon_index",
                        fields({{"player_name", str("Alicia")}}), alice.id_token);
    ASSERT_EQ(masked.status, 200u) << masked.body;
    // The three fields show the three outcomes of a mask: player_name is in the mask and the body,
    // so it is set; icon_index is in the mask only, so it is removed; runs_completed is in
    // neither, so it stays at 1.
    auto f = masked.json()["fields"];
    EXPECT_EQ(f["player_name"], str("Alicia"));
    EXPECT_FALSE(f.contains("icon_index"));
    EXPECT_EQ(f["runs_completed"], num(1));
    // A patch changes the document in place: the creation time has to survive it while the update
    // time moves on.
    EXPECT_EQ(masked.json()["createTime"], created.json()["createTime"]);
    EXPECT_NE(masked.json()["updateTime"], created.json()["updateTime"]);

    // Without a mask: the whole document is replaced.
    auto replaced = s.doc("PATCH", path, fields({{"highest_score", num(10)}}), alice.id_token);
    ASSERT_EQ(replaced.status, 200u);
    EXPECT_EQ(replaced.json()["fields"], json({{"highest_score", num(10)}}));
    EXPECT_EQ(s.doc("GET", path, "", alice.id_token).json()["fields"], json({{"highest_score", num(10)}}));

    // An empty document has no fields member.
    auto empty = s.doc("PATCH", path, "{}", alice.id_token);
    // The body "{}" has no mask either, so it replaces highest_score with nothing. The answer then
    // leaves out "fields" altogether instead of sending an empty object.
    EXPECT_FALSE(empty.json().contains("fields")) << empty.body;

    // Preconditions, on a write and on a delete.
    auto must_not = s.doc("PATCH", path + "?currentDocument.exists=false", fields({}), alice.id_token);
    EXPECT_EQ(must_not.status, 409u);
    EXPECT_EQ(must_not.error_status(), "ALREADY_EXISTS");
    auto delete_not = s.doc("DELETE", path + "?currentDocument.exists=false", "", alice.id_token);
    EXPECT_EQ(delete_not.status, 409u);
    EXPECT_EQ(delete_not.error_status(), "ALREADY_EXISTS");
    // A value that is neither true nor false is a malformed request, hence 400 and not a failed
    // precondition.
    EXPECT_EQ(s.doc("DELETE", path + "?currentDocument.exists=maybe", "", alice.id_token).status, 400u);
    // Fatal on failure, because the two checks that follow need the document to be gone.
    ASSERT_EQ(s.doc("DELETE", path, "", alice.id_token).status, 200u);
    auto must_exist = s.doc("PATCH", path + "?currentDocument.exists=true", fields({{"score", num(1)}}), alice.id_token);
    EXPECT_EQ(must_exist.status, 404u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // document's name after the prefix is not compared.
    EXPECT_EQ(must_exist.json()["error"]["message"].get<std::string>().rfind("No document to update: ", 0), 0u);
    // A masked PATCH on a missing document creates it with the masked fields.
    auto upsert = s.doc("PATCH", path + "?updateMask.fieldPaths=score", fields({{"score", num(7)}, {"ignored", num(1)}}), alice.id_token);
    ASSERT_EQ(upsert.status, 200u);
    // "ignored" was in the body but not in the mask, so it must not reach the stored document.
    EXPECT_EQ(upsert.json()["fields"], json({{"score", num(7)}}));
}

TEST_F(CloudFirestore, ValuesComeBackExactlyAsTheyWereEncoded) {
    // One field for each kind of value, with the edges of the kinds that have them: both ends of
    // int64, NaN and negative infinity sent as strings, text full of quotes and markup, characters
    // outside ASCII, and an empty array and map. The list mixes an integer, a string and a map to
    // cover nesting.
    json all = {
        {"max", num(INT64_MAX)},
        {"min", num(INT64_MIN)},
        {"as_number", {{"integerValue", 12}}},  // accepted as a number, answered as a string
        {"half", {{"doubleValue", 0.5}}},
        {"nan", {{"doubleValue", "NaN"}}},
        {"inf", {{"doubleValue", "-Infinity"}}},
        {"yes", {{"booleanValue", true}}},
        {"nothing", {{"nullValue", nullptr}}},
        {"when", {{"timestampValue", "2026-01-02T03:04:05.123456Z"}}},
        {"bytes", {{"bytesValue", "aGVsbG8="}}},
        {"quotes", str("O'Brien \"the\" <script>alert(1)</script>'; DROP TABLE documents; --")},
        {"unicode", str("Café – ☕ 😀")},
        {"list", {{"arrayValue", {{"values", {num(1), str("two"), {{"mapValue", {{"fields", {{"x", num(3)}}}}}}}}}}}},
        {"empty_list", {{"arrayValue", json::object()}}},
        {"empty_map", {{"mapValue", json::object()}}},
    };
    auto put = s.doc("PATCH", "scratch/" + alice.uid, fields(all), alice.id_token);
    ASSERT_EQ(put.status, 200u) << put.body;
    auto got = s.doc("GET", "scratch/" + alice.uid, "", alice.id_token).json()["fields"];
    // The only field whose form changes on the way: the bare number 12 comes back as the string
    // "12". Adjusting the expectation here lets one comparison cover the entire document.
    all["as_number"] = num(12);
    EXPECT_EQ(got, all);
    // The order the client wrote the fields in is kept.
    ASSERT_EQ(s.doc("PATCH", "scratch/" + bob.uid,
                    R"({"fields":{"zeta":{"integerValue":"1"},"alpha":{"integerValue":"2"},"mid":{"integerValue":"3"}}})", bob.id_token)
                  .status,
              200u);
    // Kept as raw text because parsing it into json would sort the keys and hide the order. The
    // names were picked so that the written order, zeta, alpha, mid, differs from the alphabetical
    // one.
    auto raw = s.doc("GET", "scratch/" + bob.uid, "", bob.id_token).body;
    EXPECT_LT(raw.find("\"zeta\""), raw.find("\"alpha\""));
    EXPECT_LT(raw.find("\"alpha\""), raw.find("\"mid\""));

    // Each document has a single defect. The second integer is INT64_MAX plus one; the fourth
    // value names two types at once; the sixth puts an array directly inside an array; the last
    // four timestamps have the right shape but name a day, hour, month or year that is not
    // accepted, such as 30 February.
    const std::vector<json> bad = {
        {{"x", {{"integerValue", "12.5"}}}},
        {{"x", {{"integerValue", "9223372036854775808"}}}},
        {{"x", {{"stringValue", 5}}}},
        {{"x", {{"stringValue", "a"}, {"integerValue", "1"}}}},
        {{"x", {{"unknownValue", 1}}}},
        {{"x", {{"arrayValue", {{"values", {{{"arrayValue", json::object()}}}}}}}}},
        {{"__reserved__", num(1)}},
        {{"x", {{"timestampValue", "yesterday"}}}},
        {{"x", {{"timestampValue", "2026-02-30T00:00:00Z"}}}},
        {{"x", {{"timestampValue", "2026-01-01T24:00:00Z"}}}},
        {{"x", {{"timestampValue", "2026-13-01T00:00:00Z"}}}},
        {{"x", {{"timestampValue", "0000-01-01T00:00:00Z"}}}},
    };
    for (const auto& b : bad) {
        auto r = s.doc("PATCH", "scratch/" + alice.uid, fields(b), alice.id_token);
        EXPECT_EQ(r.status, 400u) << b.dump() << " " << r.body;
        EXPECT_EQ(r.error_status(), "INVALID_ARGUMENT");
    }
    // Covers JSON cut off at two depths, text that is not JSON, and 5000 opening braces, which
    // would drive a parser that recurses without a limit very deep. The failure message prints
    // only the first 20 characters to keep the log readable.
    for (const std::string& body : std::vector<std::string>{"{\"fields\":", "{\"fields\":{\"x\":", "not json", std::string(5000, '{')}) {
        EXPECT_EQ(s.doc("PATCH", "scratch/" + alice.uid, body, alice.id_token).status, 400u) << body.substr(0, 20);
    }
    // 2 << 20 is 2,097,152 bytes of blanks. The size has to be what decides the answer, so it is
    // 413 and not the 400 given for bad JSON.
    EXPECT_EQ(s.doc("PATCH", "scratch/" + alice.uid, std::string(2 << 20, ' '), alice.id_token).status, 413u);
    // Nothing of the refused writes was kept.
    EXPECT_EQ(s.doc("GET", "scratch/" + alice.uid, "", alice.id_token).json()["fields"], all);
}

// One request and the status it must get. The name is used only to label a failure.
struct RuleCase {
    std::string name, method, path, body;
    int who;  // 0 nobody, 1 alice, 2 bob
    unsigned status;
};

// The table runs top to bottom against one server, so some rows depend on earlier ones. The first
// PATCH of username_reports/fixed-id creates it and gets 200, and the same request again is an
// update and gets 403. Bob's entry is missing at first, so a score alone is refused; once a full
// entry has been stored, the same masked write passes.
TEST_F(CloudFirestore, TheSecurityRulesAllowAndDenyEveryOperation) {
    // Existing documents for the update, read and query cases.
    ASSERT_EQ(s.doc("PATCH", "player_profiles/" + alice.uid, fields({{"player_name", str("A")}}), alice.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + alice.uid, fields(entry(5)), alice.id_token).status, 200u);
    std::string a = alice.uid, b = bob.uid;
    std::string report_by_alice = fields(report(a, b));
    // Takes the document by value, so the caller's copy keeps the field. Returns a finished
    // request body, as the helper below does.
    auto without = [](json doc, const char* field) {
        doc.erase(field);
        return fields(doc);
    };
    // Adds the field or overwrites it if present, which lets one helper make both the extra-field
    // cases and the wrong-value cases.
    auto with = [](json doc, const std::string& field, json value) {
        doc[field] = std::move(value);
        return fields(doc);
    };
    // Nine unknown profile fields are too many even though each is tiny; a later row shows that
    // two small ones are accepted.
    json nine_unknown = json::object();
    for (int i = 0; i < 9; ++i) nine_unknown["later" + std::to_string(i)] = flag(true);
    // With the four regular fields this makes 19,004, which stays below the 20,000 fields a
    // document may hold. The refusal therefore has to come from the rules as a 403 and not from
    // the document limits as a 400.
    json bloated = entry(1);
    for (int i = 0; i < 19000; ++i) bloated["x" + std::to_string(i)] = num(i);
    const std::vector<RuleCase> cases = {
        {"own profile read", "GET", "player_profiles/" + a, "", 1, 200},
        {"own profile write", "PATCH", "player_profiles/" + a, fields({}), 1, 200},
        {"another player's profile read", "GET", "player_profiles/" + a, "", 2, 403},
        {"another player's profile write", "PATCH", "player_profiles/" + a, fields({}), 2, 403},
        {"another player's profile create", "POST", "player_profiles?documentId=" + b, fields({}), 1, 403},
        {"profile read without account", "GET", "player_profiles/" + a, "", 0, 403},
        {"profile delete by another", "DELETE", "player_profiles/" + a, "", 2, 403},
        {"leaderboard read without account", "GET", "leaderboard/" + a, "", 0, 200},
        {"leaderboard write without account", "PATCH", "leaderboard/" + a, fields(entry(1)), 0, 403},
        {"leaderboard write by another", "PATCH", "leaderboard/" + a, fields(entry(1)), 2, 403},
        {"leaderboard create for another", "PATCH", "leaderboard/" + b, fields(entry(99)), 1, 403},
        {"leaderboard entry with an extra field", "PATCH", "leaderboard/" + a, with(entry(1), "extra", num(1)), 1, 403},
        {"leaderboard entry without its title", "PATCH", "leaderboard/" + a, without(entry(1), "player_title"), 1, 403},
        {"leaderboard score alone on a missing entry", "PATCH", "leaderboard/" + b + "?updateMask.fieldPaths=score",
         fields({{"score", num(9)}}), 2, 403},
        {"leaderboard entry left without its name by a mask", "PATCH", "leaderboard/" + a + "?updateMask.fieldPaths=player_name",
         fields({}), 1, 403},
        {"leaderboard entry with 19,000 extra fields", "PATCH", "leaderboard/" + a, fields(bloated), 1, 403},
        {"leaderboard entry with icon 12", "PATCH", "leaderboard/" + a, with(entry(1), "icon_index", num(12)), 1, 403},
        {"leaderboard entry with icon -1", "PATCH", "leaderboard/" + a, with(entry(1), "icon_index", num(-1)), 1, 403},
        {"leaderboard entry with a negative score", "PATCH", "leaderboard/" + a, fields(entry(-5)), 1, 403},
        {"leaderboard entry with an absurd score", "PATCH", "leaderboard/" + a, fields(entry(INT64_MAX)), 1, 403},
        {"leaderboard entry past 2^53", "PATCH", "leaderboard/" + a, fields(entry(9007199254740993)), 1, 403},
        {"leaderboard entry with a fractional score", "PATCH", "leaderboard/" + a, with(entry(1), "score", {{"doubleValue", 1.5}}), 1, 403},
        {"leaderboard entry with a text score", "PATCH", "leaderboard/" + a, with(entry(1), "score", str("9")), 1, 403},
        {"leaderboard entry with a long name", "PATCH", "leaderboard/" + a, with(entry(1), "player_name", str(std::string(65, 'n'))), 1,
         403},
        {"leaderboard entry with a whole double score", "PATCH", "leaderboard/" + b, with(entry(1), "score", {{"doubleValue", 8.0}}), 2,
         200},
        {"own leaderboard write", "PATCH", "leaderboard/" + b, fields(entry(9)), 2, 200},
        {"own leaderboard score alone", "PATCH", "leaderboard/" + b + "?updateMask.fieldPaths=score", fields({{"score", num(9)}}), 2, 200},
        {"profile with a large unknown field", "PATCH", "player_profiles/" + a, fields({{"later", str(std::string(2000, 'x'))}}), 1, 403},
        {"profile with nine unknown fields", "PATCH", "player_profiles/" + a, fields(nine_unknown), 1, 403},
        {"profile with a few small unknown fields", "PATCH", "player_profiles/" + a, fields({{"later", flag(true)}, {"ratio", num(2)}}), 1,
         200},
        {"profile with a text score", "PATCH", "player_profiles/" + a, fields({{"highest_score", str("1")}}), 1, 403},
        {"profile with a number flag", "PATCH", "player_profiles/" + a, fields({{"watched_ad", num(1)}}), 1, 403},
        {"profile with cities as text", "PATCH", "player_profiles/" + a, fields({{"cities_traveled", str("x")}}), 1, 403},
        {"profile with game fields", "PATCH", "player_profiles/" + a,
         fields({{"version", str("1.0.0")},
                 {"highest_score", num(10)},
                 {"watched_ad", flag(true)},
                 {"cities_traveled", {{"arrayValue", {{"values", {str("Lost Vagueness")}}}}}}}),
         1, 200},
        {"report in own name", "POST", "username_reports", report_by_alice, 1, 200},
        {"report in someone else's name", "POST", "username_reports", report_by_alice, 2, 403},
        {"report without reporter", "POST", "username_reports", without(report(a, b), "reporter"), 1, 403},
        {"report with an extra field", "POST", "username_reports", with(report(a, b), "extra", num(1)), 1, 403},
        {"report without its threats flag", "POST", "username_reports", without(report(a, b), "threats"), 1, 403},
        {"report with a long description", "POST", "username_reports", with(report(a, b), "other_description", str(std::string(501, 'd'))),
         1, 403},
        {"report with a number as reporter", "POST", "username_reports", fields({{"reporter", num(1)}}), 1, 403},
        {"report without account", "POST", "username_reports", fields({{"reporter", str("")}}), 0, 403},
        {"report read", "GET", "username_reports/x", "", 1, 403},
        {"report overwritten by PATCH", "PATCH", "username_reports/fixed-id", report_by_alice, 1, 200},
        {"report updated later", "PATCH", "username_reports/fixed-id", report_by_alice, 1, 403},
        {"unknown collection", "PATCH", "admins/" + a, fields({}), 1, 403},
        {"subcollection", "PATCH", "player_profiles/" + a + "/secrets/x", fields({}), 1, 403},
        {"dot segments", "GET", "../../../../other/databases/(default)/documents/leaderboard/" + a, "", 1, 403},
    };
    for (const auto& c : cases) {
        // An empty token stands for a caller without an account.
        std::string token = c.who == 1 ? alice.id_token : c.who == 2 ? bob.id_token : "";
        auto r = s.doc(c.method, c.path, c.body, token);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        // A denial is checked for its shape as well: the status name inside the error object, and
        // no "errors" list beside it.
        if (c.status == 403) {
            EXPECT_EQ(r.error_status(), "PERMISSION_DENIED") << c.name;
            EXPECT_FALSE(r.json()["error"].contains("errors")) << c.name;
        }
    }
    // The same path without an account was allowed in this project, since the leaderboard is
    // public. Only the project name differs here, so that is what must be refused.
    auto other = http_request(s.port(), "GET", documents_path("other-project") + "/leaderboard/" + a);
    EXPECT_EQ(other.status, 403u);
    // Denied writes changed nothing.
    EXPECT_EQ(s.doc("GET", "leaderboard/" + a).json()["fields"]["score"], num(5));
    // Bob's entry was written as the double 8.0, then as entry(9), then with a score of 9 alone,
    // so it ends equal to entry(9). Alice's attempt to create it with 99 must have left no trace.
    EXPECT_EQ(s.doc("GET", "leaderboard/" + b).json()["fields"], json(entry(9)));
    // Queries: the leaderboard is public, profiles and reports are not queryable.
    EXPECT_EQ(s.top(100).status, 200u);
    // The caller is Alice, who may read her own profile by its path. A query over the whole
    // collection is still refused, and it is refused as a whole instead of being narrowed to her
    // document.
    for (const std::string collection : {"player_profiles", "username_reports"}) {
        json q = {{"structuredQuery", {{"from", {{{"collectionId", collection}}}}, {"limit", 10}}}};
        EXPECT_EQ(s.doc("POST", ":runQuery", q.dump(), alice.id_token).status, 403u) << collection;
    }
}

// A client the rules refuse learns nothing of the documents: not that one exists, nor when it changed.
TEST_F(CloudFirestore, TheRulesAreJudgedBeforeAnyPrecondition) {
    // The daily id ends in Bob's uid, so the rows where Bob is refused show that owning the id
    // gives no right to write there.
    const std::string a = alice.uid, b = bob.uid, day = "2026-12-30_" + b;
    ASSERT_EQ(s.doc("PATCH", "player_profiles/" + a, fields({}), alice.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "player_profiles/" + b, fields({}), bob.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + b, fields(entry(9)), bob.id_token).status, 200u);
    {
        // The server writes the daily board itself, after playing the run again.
        SqliteDb db(s.data_dir() / "data" / "velquor.sqlite3", false);
        // The running server has the same database file open. Waiting up to 5000 ms for its lock
        // keeps the insert below from failing at once with a busy error.
        db.exec("PRAGMA busy_timeout = 5000");
        // Goes straight into the table because the rules let no client write this collection. The
        // score of 5 is the mark read back at the end to show that the refused requests left the
        // row alone.
        db.prepare("INSERT INTO documents VALUES ('daily_leaderboard', ?, '{\"score\":{\"integerValue\":\"5\"}}', 1, 1)").bind(day).run();
    }
    // Writes in a commit name their document by its full resource name, unlike the other requests
    // here, which use the short path.
    auto name = [](const std::string& path) { return "projects/demo-velquor/databases/(default)/documents/" + path; };
    auto commit = [&](json writes) { return json{{"writes", std::move(writes)}}.dump(); };
    json must_be_new = {{"exists", false}};
    struct Case {
        std::string name, method, path, body;
        int who;  // 0 none, 1 alice, 2 bob
        unsigned status;
    };
    // In the refused rows, an answer of 409 or 404 would tell the caller whether the document
    // exists, so 403 has to win over the precondition. The commit with two writes goes further:
    // its first write is allowed but fails its precondition, its second is denied, and the answer
    // must still be 403. So the rules for the whole commit are judged before the first
    // precondition.
    const std::vector<Case> cases = {
        {"daily entry created", "POST", "daily_leaderboard?documentId=" + day, fields(entry(1)), 1, 403},
        {"daily entry created without account", "POST", "daily_leaderboard?documentId=" + day, fields(entry(1)), 0, 403},
        {"daily entry written if new", "PATCH", "daily_leaderboard/" + day + "?currentDocument.exists=false", fields(entry(1)), 2, 403},
        {"daily entry deleted if new", "DELETE", "daily_leaderboard/" + day + "?currentDocument.exists=false", "", 2, 403},
        {"another's profile created", "POST", "player_profiles?documentId=" + b, fields({}), 1, 403},
        {"another's entry created", "POST", "leaderboard?documentId=" + b, fields(entry(1)), 1, 403},
        {"another's missing profile written if present", "PATCH", "player_profiles/nobody?currentDocument.exists=true", fields({}), 1, 403},
        {"another's profile created in a commit", "POST", ":commit",
         commit({{{"update", {{"name", name("player_profiles/" + b)}}}, {"currentDocument", must_be_new}}}), 1, 403},
        {"another's profile written as of a time", "POST", ":commit",
         commit({{{"update", {{"name", name("player_profiles/" + b)}}}, {"currentDocument", {{"updateTime", "2000-01-01T00:00:00Z"}}}}}),
         1, 403},
        {"own profile created again beside another's", "POST", ":commit",
         commit({{{"update", {{"name", name("player_profiles/" + a)}}}, {"currentDocument", must_be_new}},
                 {{"update", {{"name", name("player_profiles/" + b)}}}}}),
         1, 403},
        // Whom the rules let create it is told that it exists.
        {"own profile created again", "POST", "player_profiles?documentId=" + b, fields({}), 2, 409},
        {"own entry created again", "POST", "leaderboard?documentId=" + b, fields(entry(1)), 2, 409},
        {"own profile created again in a commit", "POST", ":commit",
         commit({{{"update", {{"name", name("player_profiles/" + a)}}}, {"currentDocument", must_be_new}}}), 1, 409},
        {"own missing entry written if present", "PATCH", "leaderboard/" + a + "?currentDocument.exists=true", fields(entry(1)), 1, 404},
    };
    for (const auto& c : cases) {
        std::string token = c.who == 1 ? alice.id_token : c.who == 2 ? bob.id_token : "";
        auto r = s.doc(c.method, c.path, c.body, token);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        // Only 403, 409 and 404 occur in the table, so the last branch stands for 404.
        EXPECT_EQ(r.error_status(), c.status == 403 ? "PERMISSION_DENIED" : c.status == 409 ? "ALREADY_EXISTS" : "NOT_FOUND") << c.name;
    }
    EXPECT_EQ(s.doc("GET", "daily_leaderboard/" + day).json()["fields"]["score"], num(5));
    EXPECT_EQ(s.doc("GET", "leaderboard/" + b).json()["fields"], json(entry(9)));
    // The write that required an existing entry was answered with 404 and must not have created
    // one.
    EXPECT_EQ(s.doc("GET", "leaderboard/" + a).status, 404u);
}

TEST_F(CloudFirestore, AnOrderedQueryOrdersLimitsAndSeesEveryWrite) {
    // A query that finds nothing still answers with one element, which carries the read time and
    // no document. Callers therefore cannot take the array's size as the number of results without
    // looking for "document".
    auto empty = s.top(100, alice.id_token, "scratch").json();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_FALSE(empty[0].contains("document"));
    EXPECT_TRUE(empty[0].contains("readTime"));

    std::vector<Account> players;
    for (int i = 0; i < 4; ++i) players.push_back(s.sign_up("p" + std::to_string(i) + "@example.com"));
    // The second score is 2^53 + 1, which a double would round to 9007199254740992, so it shows
    // whether scores stay integers all the way. The two 300s are a tie, and -5 sorts last. The
    // leaderboard would refuse two of these values, which is why the test uses the scratch
    // collection.
    const int64_t scores[] = {300, 9007199254740993, -5, 300};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(s.doc("PATCH", "scratch/" + players[i].uid,
                        fields({{"score", num(scores[i])}, {"player_name", str("P" + std::to_string(i))}}), players[i].id_token)
                      .status,
                  200u);
    // A document without the field is left out.
    s.doc("PATCH", "scratch/" + alice.uid, fields({{"player_name", str("no score")}}), alice.id_token);

    auto top = s.top(3, alice.id_token, "scratch").json();
    // Of 300, 2^53 + 1, -5 and 300, the highest three are the large one and both 300s. The names
    // of the tied players are not compared, so no order between them is demanded.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["document"]["fields"]["score"], num(9007199254740993));
    EXPECT_EQ(top[1]["document"]["fields"]["score"], num(300));
    EXPECT_EQ(top[2]["document"]["fields"]["score"], num(300));
    auto all = s.top(100, alice.id_token, "scratch").json();
    // Five documents exist, but Alice's has no score and so cannot appear in an order by score.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3]["document"]["fields"]["score"], num(-5));

    // The answer is cached, yet a write is seen by the very next query.
    ASSERT_EQ(s.doc("PATCH", "scratch/" + players[2].uid + "?updateMask.fieldPaths=score", fields({{"score", num(INT64_MAX)}}),
                    players[2].id_token)
                  .status,
              200u);
    EXPECT_EQ(s.top(1, alice.id_token, "scratch").json()[0]["document"]["name"].get<std::string>(),
              "projects/demo-velquor/databases/(default)/documents/scratch/" + players[2].uid);
    ASSERT_EQ(s.doc("DELETE", "scratch/" + players[2].uid, "", players[2].id_token).status, 200u);
    // Deleting the document that was just on top must show in the next query too, which leaves the
    // large score and the two 300s.
    EXPECT_EQ(s.top(100, alice.id_token, "scratch").json().size(), 3u);

    // More than 100 asked for gives at most 100.
    for (int i = 0; i < 110; ++i) {
        // Each document is written under its writer's own uid, hence a new account per round. With
        // the three that remained there are 113 scored documents, enough for the cap and not the
        // supply to decide the size of the answer.
        auto p = s.sign_up("many" + std::to_string(i) + "@example.com");
        s.doc("PATCH", "scratch/" + p.uid, fields({{"score", num(i)}}), p.id_token);
    }
    EXPECT_EQ(s.top(500, alice.id_token, "scratch").json().size(), 100u);

    // A filter, an offset, a negative limit, an empty source list and a body with no query at all.
    // Each must be refused, because ignoring the part would return results that do not match what
    // was asked.
    const std::vector<json> unsupported = {
        {{"structuredQuery", {{"from", {{{"collectionId", "leaderboard"}}}}, {"where", json::object()}}}},
        {{"structuredQuery", {{"from", {{{"collectionId", "leaderboard"}}}}, {"offset", 5}}}},
        {{"structuredQuery", {{"from", {{{"collectionId", "leaderboard"}}}}, {"limit", -1}}}},
        {{"structuredQuery", {{"from", json::array()}}}},
        {{"nothing", 1}},
    };
    // Sent without a token: the leaderboard is public, so the form of the query is what gets
    // refused.
    for (const auto& q : unsupported) EXPECT_EQ(s.doc("POST", ":runQuery", q.dump()).status, 400u) << q.dump();
}

TEST_F(CloudFirestore, CreatedReportsGetAGeneratedIdAndKeepTheirText) {
    std::string nasty = "\"; DELETE FROM documents; -- <img src=x onerror=alert(1)> \\u0000 ' OR '1'='1";
    json filed = report(alice.uid, bob.uid);
    filed["other_description"] = str(nasty);
    filed["offending_name"] = str("x'); DROP TABLE users; --");
    auto r = s.doc("POST", "username_reports", fields(filed), alice.id_token);
    ASSERT_EQ(r.status, 200u) << r.body;
    std::string name = r.json()["name"];
    // The answer gives only the full resource name, so the generated id is whatever follows the
    // last slash.
    std::string id = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(r.json()["fields"], filed);
    auto second = s.doc("POST", "username_reports", fields(report(alice.uid, bob.uid)), alice.id_token);
    EXPECT_NE(second.json()["name"], r.json()["name"]);
    auto fixed = s.doc("POST", "username_reports?documentId=my-id", fields(report(alice.uid, bob.uid)), alice.id_token);
    EXPECT_EQ(fixed.status, 200u);
    // A chosen id can be used once; the same reporter sending it again gets 409 and does not
    // overwrite the first report.
    EXPECT_EQ(s.doc("POST", "username_reports?documentId=my-id", fields(report(alice.uid, bob.uid)), alice.id_token).status, 409u);
}

// One account cannot flood the reports: a few an hour, then Firestore's RESOURCE_EXHAUSTED.
TEST_F(CloudFirestore, ReportsAreLimitedPerReporter) {
    int accepted = 0;
    unsigned refused = 0;
    for (int i = 0; i < 20; ++i) {
        auto r = s.doc("POST", "username_reports", fields(report(bob.uid, alice.uid)), bob.id_token);
        if (r.status == 200) ++accepted;
        // A 429 counts only when it carries the right status name. The sum checked below then
        // proves that each of the 20 requests was either accepted or refused in exactly this way,
        // with no other error among them.
        if (r.status == 429) refused = r.error_status() == "RESOURCE_EXHAUSTED" ? refused + 1 : refused;
    }
    // A range and not a fixed number, so the limit may be tuned between 3 and 10 reports without
    // touching this test.
    EXPECT_GE(accepted, 3);
    EXPECT_LE(accepted, 10);
    EXPECT_EQ(refused, 20u - accepted);
    // Another reporter is not held back by that.
    EXPECT_EQ(s.doc("POST", "username_reports", fields(report(alice.uid, bob.uid)), alice.id_token).status, 200u);
}

// 16 threads send 25 writes each, 400 in all, to a single document. A masked write has to read the
// old document and store the merged one; if two of these overlapped, one thread's field would fall
// back to an older value or vanish.
TEST_F(CloudFirestore, ManyConcurrentWritersLoseNothing) {
    constexpr int THREADS = 16, WRITES = 25;
    // Atomic because all the threads add to it; the check itself waits until they have finished.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value, since the loop variable moves on while the
        // thread runs. The rest is captured by reference, which holds because the threads are
        // joined before those variables go out of scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < WRITES; ++i) {
                // Each writer owns one field of the same document: masked writes must not undo each other.
                std::string field = "f" + std::to_string(t);
                auto r =
                    s.doc("PATCH", "scratch/" + alice.uid + "?updateMask.fieldPaths=" + field, fields({{field, num(i)}}), alice.id_token);
                if (r.status != 200) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    auto doc = s.doc("GET", "scratch/" + alice.uid, "", alice.id_token).json()["fields"];
    // Each thread waits for one answer before sending the next write, so its own writes are in
    // order and its field must end at the last value of i, which is 24.
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(doc["f" + std::to_string(t)], num(WRITES - 1)) << t;
}

TEST_F(CloudFirestore, ARestartKeepsEveryAcknowledgedWriteAndEveryAccount) {
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(s.doc("PATCH", "scratch/" + alice.uid + "?updateMask.fieldPaths=n" + std::to_string(i),
                        fields({{"n" + std::to_string(i), num(i)}}), alice.id_token)
                      .status,
                  200u);
    // From here on the tokens issued before the restart are used again on purpose, with no new
    // sign-in for Alice.
    s.restart();
    auto doc = s.doc("GET", "scratch/" + alice.uid, "", alice.id_token);
    ASSERT_EQ(doc.status, 200u) << doc.body;  // the signing key survived the restart too
    EXPECT_EQ(doc.json()["fields"].size(), 50u);
    // Three things must outlast the restart besides the documents: the access token used above,
    // Bob's account with its password, and Alice's refresh token.
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", "bob@example.com"}, {"password", "secret123"}}).status, 200u);
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + alice.refresh_token).status, 200u);
}

}  // namespace
}  // namespace velquor::cloud::test

namespace velquor::cloud::test {
namespace {

// Writes the object as text, which allows huge inputs without building a json tree first. The
// value is pasted in unquoted, so it must already be valid JSON: two keys with "0" give
// {"k0":0,"k1":0}, and zero keys give {}.
std::string many_keys(size_t n, const std::string& value) {
    std::string out = "{";
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        out += "\"k" + std::to_string(i) + "\":" + value;
    }
    return out + "}";
}

// Wraps a null from the inside out, one map per round. A depth of 1 gives
// {"fields":{"deep":{"mapValue":{"fields":{"m":{"nullValue":null}}}}}}.
std::string nested_maps(int depth) {
    std::string v = R"({"nullValue":null})";
    for (int i = 0; i < depth; ++i) v = R"({"mapValue":{"fields":{"m":)" + v + "}}}";
    return R"({"fields":{"deep":)" + v + "}}";
}

// Bodies under the size limit that cost a naive parser seconds, and Firestore's limits on one document.
TEST(CloudFirestoreLimits, HostileBodiesAreRefusedCheaplyWithFirestoresErrors) {
    // Raises the body limit to 4 MiB so that the large bodies below reach the parser and the
    // document checks. Otherwise the size limit could answer first with 413, and the errors this
    // test is about would not be seen.
    TestServer s([](Settings& st) { st.max_body_bytes = 4 << 20; });
    auto a = s.sign_up("limits@example.com");
    std::string profile = "scratch/" + a.uid;
    // 120,000 keys in one object: linear to parse, refused for what they hold.
    std::string keys = many_keys(120000, "0");
    for (int round = 0; round < 3; ++round) {
        // No token is sent, yet the answer is 400 and not 403: the body is judged before the
        // caller's rights. The values are bare zeros and not typed values, so the fields are
        // invalid however many there are.
        EXPECT_EQ(s.doc("PATCH", profile, R"({"fields":)" + keys + "}").status, 400u);
        EXPECT_EQ(s.doc("POST", ":runQuery", keys).status, 400u);
        EXPECT_EQ(s.auth("signUp", json::parse(keys)).status, 400u);
    }
    struct Case {
        // The message is only a fragment that must occur in the server's error text, so the
        // wording around it can change.
        std::string name, body, message;
    };
    // Most rows sit just past a limit: 20,001 fields, a 1,501-byte name, and a string of 1,048,576
    // - 88 = 1,048,488 bytes, one more than Firestore allows for a value. The two strings of
    // 600,000 bytes are each short enough alone but pass 1 MiB together, so only the check on the
    // whole document can catch them.
    const std::vector<Case> cases = {
        {"20,001 fields", R"({"fields":)" + many_keys(20001, R"({"nullValue":null})") + "}", "more than 20000 fields"},
        {"a value over 1 MiB", fields({{"s", str(std::string((1 << 20) - 88, 'x'))}}), "longer than"},
        {"a document over 1 MiB", fields({{"a", str(std::string(600000, 'x'))}, {"b", str(std::string(600000, 'y'))}}),
         "maximum allowed size"},
        {"a 1,501-byte field name", fields({{std::string(1501, 'n'), num(1)}}), "Invalid field name"},
        {"maps nested 21 deep", nested_maps(21), "nested too deeply"},
        {"a repeated key", R"({"fields":{"x":{"integerValue":"1"},"x":{"integerValue":"2"}}})", "Duplicate key"},
        {"bytes after the JSON", R"({"fields":{}} {"fields":{}})", "Invalid JSON payload"},
    };
    for (const auto& c : cases) {
        auto r = s.doc("PATCH", profile, c.body, a.id_token);
        EXPECT_EQ(r.status, 400u) << c.name << ": " << r.body.substr(0, 200);
        EXPECT_EQ(r.error_status(), "INVALID_ARGUMENT") << c.name;
        // Reading the message with an empty default turns an error without one into a failed
        // comparison instead of an exception.
        EXPECT_NE(r.json()["error"].value("message", "").find(c.message), std::string::npos) << c.name << ": " << r.body.substr(0, 200);
    }
    // The account endpoints must also reject bytes after the JSON. The first object is a complete
    // sign-up, so a parser that stopped at its end would create the account.
    auto trailing = http_request(s.port(), "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                 R"({"email":"x@example.com","password":"secret123"} {})");
    EXPECT_EQ(trailing.status, 400u) << trailing.body;
    // At the limits themselves a document is accepted.
    EXPECT_EQ(s.doc("PATCH", profile, nested_maps(19), a.id_token).status, 200u);
    // A last plain request shows that the server still answers after all the refused bodies.
    EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
}

}  // namespace
}  // namespace velquor::cloud::test

namespace velquor::cloud::test {
namespace {

// The cached top of the leaderboard (its readTime shows which answer it is) survives writes that cannot
// change it, and no write that does change it is missed.
TEST(CloudFirestoreCache, TheTopStaysCachedAcrossWritesThatLeaveItAlone) {
    TestServer s;
    std::vector<Account> p;
    for (int i = 0; i < 4; ++i) p.push_back(s.sign_up("c" + std::to_string(i) + "@example.com"));
    // Each player writes their own entry, as the rules demand. A failed ASSERT inside a lambda
    // leaves only the lambda, so the test itself carries on after it.
    auto put = [&](int who, int64_t score, const std::string& name = "P") {
        ASSERT_EQ(s.doc("PATCH", "leaderboard/" + p[who].uid, fields(entry(score, name)), p[who].id_token).status, 200u);
    };
    put(0, 900);
    put(1, 800);
    // Kept as the raw body, readTime included. An equal body later means the stored answer was
    // sent again, since a newly made one would carry another time.
    auto first = s.top(2).body;
    // Lets the clock move on, so that an answer computed afresh would have a different readTime
    // and could not pass for the cached one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(s.top(2).body, first);
    put(2, 10);  // far below: the top 2 is the same answer
    EXPECT_EQ(s.top(2).body, first);
    ASSERT_EQ(s.doc("DELETE", "leaderboard/" + p[3].uid, "", p[3].id_token).status, 200u);  // never in it
    EXPECT_EQ(s.top(2).body, first);
    put(2, 850);  // enters
    // The scores are now 900, 850 and 800, so the third player pushes the second out of the top
    // two.
    auto second = s.top(2).json();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1]["document"]["fields"]["score"], num(850));
    // Comparing scores alone would miss this write: the order stays the same, but the answer
    // contains the document's fields and would show the old name.
    put(0, 900, "Renamed");  // in it, same score, other fields
    EXPECT_EQ(s.top(2).json()[0]["document"]["fields"]["player_name"], str("Renamed"));
    // Removing a member leaves a gap that the cached answer cannot fill by itself. The 800 that
    // had dropped out has to come back behind 850.
    ASSERT_EQ(s.doc("DELETE", "leaderboard/" + p[0].uid, "", p[0].id_token).status, 200u);  // leaves it
    auto third = s.top(2).json();
    EXPECT_EQ(third[0]["document"]["fields"]["score"], num(850));
    EXPECT_EQ(third[1]["document"]["fields"]["score"], num(800));
    // A short answer takes any new entry in.
    EXPECT_EQ(s.top(5).json().size(), 2u);
    // Only two entries exist for a limit of five, so even a score of 1, lower than both, belongs
    // in the answer. Being below the last cached score excludes an entry only when the answer is
    // full.
    put(3, 1);
    EXPECT_EQ(s.top(5).json().size(), 3u);
    // The first player's entry was deleted above, so this creates it anew and the count rises to
    // four.
    put(0, 2);
    EXPECT_EQ(s.top(5).json().size(), 4u);
}

}  // namespace
}  // namespace velquor::cloud::test
