// What the account and document clients cost the game thread, beyond waiting for the network: a
// sign-in, a profile read (the 42-field record) and a leaderboard read (100 rows), each against
// velquor-cloud on loopback. Google Benchmark's CPU column is the calling thread's CPU time, which here
// is the game thread's work: building the request, libcurl, parsing and converting the answer. The
// real-time column adds the server's work and the loopback trip (Argon2id dominates a sign-in).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CloudFixture.h"
#include <platform/FirestoreAnswers.h>
#include "CloudPeers.h"
#include "game/accounts/ProfileRecords.h"

using platform::CloudResult;
using platform::Json;
using platform::SignInRecord;
using platform::StoredDocument;

namespace {

CloudServer& server() {
    static CloudServer s;
    return s;
}

platform::CloudEndpoints endpoints() { return endpoints_at(server().url(), server().url()); }

// The game's own record: the server checks the profile's field names and kinds.
platform::DocumentFields profile_fields() {
    game::PlayerProfile p;
    p.highest_score = 123456789;
    p.runs_completed = 12;
    return p.to_fields();
}

struct Account {
    std::unique_ptr<CloudClients> clients = std::make_unique<CloudClients>(endpoints());
    std::string email, uid;
};

Account& account() {
    static Account a = [] {
        Account a;
        a.email = "bench." + std::to_string(::getpid()) + "@example.com";
        auto& c = *a.clients;
        auto up = c.await<SignInRecord>([&](auto done) { c.accounts->sign_up(a.email, "secret123", done); });
        a.uid = up.ok() ? up.value().local_id : "";
        c.await<StoredDocument>([&](auto done) { c.documents->add("player_profiles", a.uid, profile_fields(), done); });
        // A full board: 100 other accounts with scores.
        for (int i = 0; i < 100; ++i) {
            CloudClients other(endpoints());
            auto o = other.await<SignInRecord>(
                [&](auto done) { other.accounts->sign_up("bench" + std::to_string(i) + "." + a.email, "secret123", done); });
            if (!o.ok()) continue;
            other.await<StoredDocument>([&](auto done) {
                other.documents->update("leaderboard", o.value().local_id,
                                        {{"player_name", "Player " + std::to_string(i)},
                                         {"player_title", "Affiliate"},
                                         {"icon_index", i % 12},
                                         {"score", 1000 * i}},
                                        done);
            });
        }
        return a;
    }();
    return a;
}

void BM_SignIn(benchmark::State& state) {
    Account& a = account();
    auto& c = *a.clients;
    for (auto _ : state) {
        auto r = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in(a.email, "secret123", done); });
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
    }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProfileRead(benchmark::State& state) {
    Account& a = account();
    auto& c = *a.clients;
    for (auto _ : state) {
        auto r = c.await<StoredDocument>([&](auto done) { c.documents->get("player_profiles", a.uid, done); });
        if (!r.ok() || r.value().fields.size() != 42) state.SkipWithError("profile not read whole");
    }
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMillisecond);

void BM_LeaderboardRead(benchmark::State& state) {
    Account& a = account();
    auto& c = *a.clients;
    for (auto _ : state) {
        auto r = c.await<std::vector<StoredDocument>>([&](auto done) { c.documents->query_top("leaderboard", "score", 100, done); });
        if (!r.ok() || r.value().size() != 100) state.SkipWithError("board not read whole");
    }
}
BENCHMARK(BM_LeaderboardRead)->Unit(benchmark::kMillisecond);

// The decode alone, off the network: a 100-row board answer as Firestore words it, read in one pass
// into documents, and (for comparison) parsed into a tree first and then decoded.
std::string board_answer() {
    nlohmann::ordered_json answer = nlohmann::ordered_json::array();
    for (int i = 0; i < 100; ++i) {
        platform::DocumentFields f = {{"player_name", "Player " + std::to_string(i)}, {"player_title", "Affiliate"},
                                      {"icon_index", i % 12}, {"score", 1000 * i}};
        answer.push_back({{"document",
                           {{"name", "projects/velquor/databases/(default)/documents/leaderboard/uid" + std::to_string(i) + "abcdefghijklmnop"},
                            {"fields", nlohmann::ordered_json::parse(*platform::to_firestore_fields(f))},
                            {"createTime", "2026-12-30T10:00:00.123456Z"},
                            {"updateTime", "2026-12-30T10:00:00.123456Z"}}},
                          {"readTime", "2026-12-30T10:00:01.000000Z"}});
    }
    return answer.dump();
}

void BM_BoardDecodeOnePass(benchmark::State& state) {
    const std::string body = board_answer();
    for (auto _ : state) {
        auto docs = platform::read_query_answer(body);
        benchmark::DoNotOptimize(docs);
    }
}
BENCHMARK(BM_BoardDecodeOnePass)->Unit(benchmark::kMicrosecond);

void BM_BoardDecodeThroughATree(benchmark::State& state) {
    const std::string body = board_answer();
    for (auto _ : state) {
        auto tree = platform::parse_json(body);
        std::vector<StoredDocument> docs;
        for (auto& entry : *tree) {
            auto& d = entry["document"];
            StoredDocument doc;
            doc.id = d["name"].get<std::string>();
            doc.fields = platform::from_firestore_fields(std::move(d["fields"]));
            docs.push_back(std::move(doc));
        }
        benchmark::DoNotOptimize(docs);
    }
}
BENCHMARK(BM_BoardDecodeThroughATree)->Unit(benchmark::kMicrosecond);

// The floor: the lexer alone, its events thrown away.
void BM_BoardLexOnly(benchmark::State& state) {
    const std::string body = board_answer();
    struct Nothing : nlohmann::json_sax<Json> {
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    } nothing;
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::sax_parse(body, &nothing));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_BoardLexOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
