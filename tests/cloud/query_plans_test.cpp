// Every statement the storage prepares, after a workload that reaches each kind of request, must find its
// rows through a key or an index: a scan of a table that grows with the players makes a write's cost grow
// with the collection (each leaderboard write used to read every order row of the leaderboard).
#include <gtest/gtest.h>

#include "cloud/storage/SqliteDb.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

using nlohmann::json;

json str(const std::string& s) { return {{"stringValue", s}}; }
json num(int64_t n) { return {{"integerValue", std::to_string(n)}}; }
std::string fields(const json& f) { return json{{"fields", f}}.dump(); }
json entry(int64_t score) {
    return {{"player_name", str("P")}, {"player_title", str("Affiliate")}, {"icon_index", num(0)}, {"score", num(score)}};
}
json query(const json& structured) { return {{"structuredQuery", structured}}; }
json field_filter(const std::string& field, const std::string& op, const json& value) {
    return {{"fieldFilter", {{"field", {{"fieldPath", field}}}, {"op", op}, {"value", value}}}};
}

// Each request kind the document store and the accounts serve, so that each of their statements is prepared.
void workload(TestServer& s) {
    auto a = s.sign_up("plans@example.com");
    auto b = s.sign_up("plans2@example.com");
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, fields(entry(5)), a.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, fields(entry(6)), a.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid + "?updateMask.fieldPaths=score", fields({{"score", num(7)}}), a.id_token).status,
              200u);
    ASSERT_EQ(s.doc("GET", "leaderboard/" + a.uid, "", a.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "scratch/" + b.uid, fields({{"score", num(3)}, {"name", str("x")}}), b.id_token).status, 200u);
    ASSERT_EQ(s.doc("PATCH", "scratch/" + b.uid + "?updateMask.fieldPaths=name", fields({{"name", str("y")}}), b.id_token).status, 200u);
    ASSERT_EQ(s.top(10).status, 200u);
    const std::vector<json> queries = {
        {{"from", {{{"collectionId", "scratch"}}}}},
        {{"from", {{{"collectionId", "scratch"}}}}, {"orderBy", {{{"field", {{"fieldPath", "__name__"}}}, {"direction", "DESCENDING"}}}}},
        {{"from", {{{"collectionId", "scratch"}}}}, {"where", field_filter("name", "EQUAL", str("y"))}},
        {{"from", {{{"collectionId", "scratch"}}}}, {"where", field_filter("score", "GREATER_THAN", num(1))}},
        {{"from", {{{"collectionId", "scratch"}}}},
         {"where",
          {{"compositeFilter",
            {{"op", "AND"},
             {"filters", {field_filter("score", "GREATER_THAN_OR_EQUAL", num(1)), field_filter("score", "LESS_THAN", num(9))}}}}}},
         {"orderBy", {{{"field", {{"fieldPath", "score"}}}, {"direction", "DESCENDING"}}}}},
    };
    for (const auto& q : queries) ASSERT_EQ(s.doc("POST", ":runQuery", query(q).dump(), b.id_token).status, 200u) << q.dump();
    auto begun = s.doc("POST", ":beginTransaction", "{}", b.id_token).json();
    std::string name = "projects/demo-velquor/databases/(default)/documents/scratch/" + b.uid;
    ASSERT_EQ(s.doc("POST", ":batchGet", json{{"documents", {name}}, {"transaction", begun["transaction"]}}.dump(), b.id_token).status,
              200u);
    auto commit = json{{"transaction", begun["transaction"]}, {"writes", {{{"update", {{"name", name}, {"fields", {{"n", num(1)}}}}}}}}};
    ASSERT_EQ(s.doc("POST", ":commit", commit.dump(), b.id_token).status, 200u);
    ASSERT_EQ(s.doc("DELETE", "scratch/" + b.uid, "", b.id_token).status, 200u);
    ASSERT_EQ(s.doc("DELETE", "leaderboard/" + a.uid, "", a.id_token).status, 200u);
    ASSERT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "secret123"}, {"returnSecureToken", true}}).status, 200u);
    ASSERT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token).status, 200u);
    ASSERT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).status, 200u);
    ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}}).status, 200u);
    ASSERT_EQ(s.auth("update", {{"idToken", a.id_token}, {"displayName", "Plans"}}).status, 200u);
    ASSERT_EQ(s.auth("delete", {{"idToken", b.id_token}}).status, 200u);
}

TEST(CloudQueryPlans, NoStatementScansATableThatGrows) {
    TestServer s;
    workload(s);
    auto statements = SqliteDb::statements_prepared();
    // The statement a leaderboard write runs is among them, so the workload did reach the writes.
    ASSERT_NE(std::find(statements.begin(), statements.end(), "DELETE FROM document_order WHERE collection = ? AND doc_id = ?"),
              statements.end());
    ASSERT_GT(statements.size(), 20u);
    SqliteDb db(s.data_dir() / "data" / "velquor.sqlite3", true);
    for (const auto& sql : statements) {
        auto& plan = db.prepare("EXPLAIN QUERY PLAN " + sql);
        while (plan.step()) {
            auto detail = plan.text(3);
            // Table-valued pragmas (the schema checks at open) are not tables that grow.
            bool scan = detail.starts_with("SCAN ") && !detail.starts_with("SCAN pragma_") && detail != "SCAN CONSTANT ROW";
            // A key that only names the collection reads the whole collection, unless a limit ends it early.
            bool whole_collection = detail.ends_with("(collection=?)") && sql.find(" LIMIT ") == std::string::npos;
            EXPECT_FALSE(scan || whole_collection) << sql << "\n  " << detail;
        }
    }
}

TEST(CloudQueryPlans, ADatabaseMadeBeforeTheDocumentIndexGetsItAtOpen) {
    TestServer s;
    auto a = s.sign_up("old@example.com");
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, fields(entry(7)), a.id_token).status, 200u);
    s.stop();
    auto file = s.data_dir() / "data" / "velquor.sqlite3";
    auto index_count = [&] {
        SqliteDb db(file, true);
        auto& st = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'document_order_by_document'");
        st.step();
        return st.integer(0);
    };
    {
        SqliteDb db(file, false);
        db.exec("DROP INDEX document_order_by_document");
    }
    ASSERT_EQ(index_count(), 0);
    s.restart();
    EXPECT_EQ(index_count(), 1);
    EXPECT_EQ(s.top(10).json()[0]["document"]["fields"]["score"], num(7));
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, fields(entry(8)), a.id_token).status, 200u);
    EXPECT_EQ(s.top(10).json()[0]["document"]["fields"]["score"], num(8));
}

}  // namespace
}  // namespace velquor::cloud::test
