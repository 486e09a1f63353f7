// What the account and document clients cost the game thread, beyond waiting for the network: a
// sign-in, a profile read (the 42-field record) and a leaderboard read (100 rows), each against
// velquor-cloud on loopback. Google Benchmark's CPU column is the calling thread's CPU time, which here
// is the game thread's work: building the request, libcurl, parsing and converting the answer. The
// real-time column adds the server's work and the loopback trip (Argon2id dominates a sign-in).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CloudFixture.h"
#include "CloudPeers.h"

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

platform::DocumentFields profile_fields() {
    platform::DocumentFields f = {{"version", "1.0.0"},   {"player_name", "VelqPlayer"},     {"player_title", "Affiliate"},
                                  {"icon_index", 0},      {"highest_score", 123456789},      {"times_reset", 0},
                                  {"runs_completed", 12}, {"cities_traveled", Json::array()}};
    while (f.size() < 42) f.emplace_back("flag_" + std::to_string(f.size()), false);
    return f;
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

}  // namespace
