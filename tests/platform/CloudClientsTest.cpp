// The account and document clients against a real velquor-cloud on 127.0.0.1 with its data in a temp
// folder, and against small scripted peers where a fault must be shown on purpose.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <platform/Json.h>

#include "CloudFixture.h"
#include "CloudPeers.h"
#include "CloudSuite.h"
#include "TestServer.h"

using platform::AccountUserData;
using platform::Acknowledged;
using platform::CloudResult;
using platform::DocumentFields;
using platform::Json;
using platform::SignInRecord;
using platform::StoredDocument;

namespace {

// Each test makes its own CloudClients and signs up new accounts on the suite's server. The
// clients answer through callbacks; await makes one such call and returns the result passed to
// done, so a test reads as a plain sequence of steps.
class CloudClientsTest : public CloudSuite {
protected:
    // The first address serves accounts, the second documents. Both are the real server here;
    // tests that need a faulty document store replace just the second.
    static platform::CloudEndpoints endpoints() { return endpoints_at(server->url(), server->url()); }

    static std::string fresh_email() { return CloudSuite::fresh_email("player"); }

    static CloudResult<SignInRecord> sign_up(CloudClients& c, const std::string& email, const std::string& password = "secret123") {
        return c.await<SignInRecord>([&](auto done) { c.accounts->sign_up(email, password, done); });
    }

    // The verification link's code applied as the action page applies it.
    static void verify(const std::string& email) {
        // The code is posted outside the client, with no ID token, so the client learns nothing of
        // it and callers must look the account up again. A failed ASSERT leaves this helper but
        // not the calling test.
        auto code = server->mail_code(email, "verifyEmail");
        ASSERT_TRUE(code) << "no verification mail to " << email;
        auto r = plain_request("POST", server->url() + "/identitytoolkit.googleapis.com/v1/accounts:update?key=k",
                               Json{{"oobCode", *code}}.dump(), {{"Content-Type", "application/json"}});
        ASSERT_EQ(r.status, 200) << r.body;
    }

    // No token or password ever in an address: addresses end up in access logs and proxies.
    static void expect_no_secrets_in_urls(const CloudClients& c, const std::vector<std::string>& secrets) {
        // Goes through the requests recorded so far, so it belongs at the end of a test. Empty
        // secrets are skipped because find("") matches at position 0 of any string and would fail
        // the check without a leak.
        for (const auto& s : c.http.sent)
            for (const auto& secret : secrets)
                if (!secret.empty()) {
                    EXPECT_EQ(s.request.url.find(secret), std::string::npos) << s.request.url;
                }
    }
};

TEST_F(CloudClientsTest, SignUpVerificationAndSignInSpeakTheAccountProtocol) {
    CloudClients c(endpoints());
    const std::string email = fresh_email();
    auto up = sign_up(c, email);
    ASSERT_TRUE(up.ok()) << up.error().message;
    EXPECT_FALSE(up.value().local_id.empty());
    ASSERT_NE(c.accounts->current(), nullptr);
    EXPECT_EQ(c.accounts->current()->local_id, up.value().local_id);

    // A refused sign-up must leave the earlier sign-in in place: the lookup after it still answers
    // with the first account's id.
    auto again = sign_up(c, email);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, 400);
    EXPECT_EQ(again.error().message, "EMAIL_EXISTS");

    auto unverified = c.await<AccountUserData>([&](auto done) { c.accounts->lookup(done); });
    ASSERT_TRUE(unverified.ok()) << unverified.error().message;
    EXPECT_FALSE(unverified.value().email_verified);
    EXPECT_EQ(unverified.value().local_id, up.value().local_id);

    // The mail has to be requested before verify runs, because verify takes its code from the mail
    // the server holds for this address.
    auto sent = c.await<Acknowledged>([&](auto done) { c.accounts->send_verification_email(done); });
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    verify(email);
    auto verified = c.await<AccountUserData>([&](auto done) { c.accounts->lookup(done); });
    ASSERT_TRUE(verified.ok());
    EXPECT_TRUE(verified.value().email_verified);

    auto wrong = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in(email, "not-the-password1", done); });
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().code, 400);
    EXPECT_EQ(wrong.error().message, "INVALID_LOGIN_CREDENTIALS");

    auto in = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in(email, "secret123", done); });
    ASSERT_TRUE(in.ok()) << in.error().message;
    EXPECT_EQ(in.value().local_id, up.value().local_id);
    EXPECT_EQ(in.value().email, email);

    auto reset = c.await<Acknowledged>([&](auto done) { c.accounts->send_password_reset(email, done); });
    EXPECT_TRUE(reset.ok());
    EXPECT_TRUE(server->mail_code(email, "resetPassword"));

    // The refused password is searched for as well, since a failed sign-in sends its password just
    // as a successful one does.
    expect_no_secrets_in_urls(c, {"secret123", "not-the-password1", in.value().id_token, in.value().refresh_token});
}

TEST_F(CloudClientsTest, SavedSignInIsOwnerOnlyHoldsNoPasswordAndSignsInANewProcess) {
    TempDir shared;
    std::string uid, refresh_token;
    const std::string email = fresh_email();
    {
        // This client lives only inside the block, so the later one has to get its sign-in from
        // the file in the shared folder, as a new process would.
        CloudClients c(endpoints(), shared.path());
        auto up = sign_up(c, email, "hunter2secret");
        ASSERT_TRUE(up.ok());
        uid = up.value().local_id;
        refresh_token = up.value().refresh_token;
        // Signing up does not write the file by itself; the sign-in is kept on disk once save is
        // called.
        EXPECT_FALSE(c.accounts->has_saved());
        ASSERT_TRUE(c.accounts->save());
    }
    const auto file = shared.path() / platform::AccountClient::SAVED_SIGN_IN;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 0777 drops the file type bits of st_mode and leaves the permissions: 0600 lets the
    // owner read and write and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = *platform::DataDir(shared.path()).read(platform::AccountClient::SAVED_SIGN_IN);
    EXPECT_EQ(text.find("hunter2secret"), std::string::npos);
    // The refresh token has to be in the file, because without a stored password it is what a new
    // process can sign in with.
    EXPECT_NE(text.find(refresh_token), std::string::npos);

    CloudClients later(endpoints(), shared.path());
    // Finding a saved file does not sign anyone in: current stays null until sign_in_from_saved
    // has succeeded.
    EXPECT_EQ(later.accounts->current(), nullptr);
    ASSERT_TRUE(later.accounts->has_saved());
    auto in = later.await<SignInRecord>([&](auto done) { later.accounts->sign_in_from_saved(done); });
    ASSERT_TRUE(in.ok()) << in.error().message;
    EXPECT_EQ(in.value().local_id, uid);
    EXPECT_EQ(in.value().email, email);
    ASSERT_NE(later.accounts->current(), nullptr);
    EXPECT_FALSE(later.accounts->current()->id_token.empty());
    expect_no_secrets_in_urls(later, {refresh_token, in.value().id_token});

    EXPECT_TRUE(later.accounts->remove_saved());
    EXPECT_FALSE(std::filesystem::exists(file));
    // With the file gone the call still ends in done with an error, so a caller can treat it like
    // any other refused sign-in and is not left waiting.
    auto gone = later.await<SignInRecord>([&](auto done) { later.accounts->sign_in_from_saved(done); });
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, 400);
    EXPECT_EQ(gone.error().message, "MISSING_REFRESH_TOKEN");

    // A damaged file can never sign in: it is answered the same way and removed.
    ASSERT_TRUE(later.data_dir.write_atomic(platform::AccountClient::SAVED_SIGN_IN, "{\"uid\":", true));
    // The text just written breaks off after the "uid" key, so it is not valid JSON, much like a
    // file cut short.
    auto damaged = later.await<SignInRecord>([&](auto done) { later.accounts->sign_in_from_saved(done); });
    // The conditional turns an unexpected success into an empty string, so the comparison fails
    // with a readable mismatch and error() is not asked of a successful result. Other tests here
    // use the same form.
    EXPECT_EQ(damaged.ok() ? "" : damaged.error().message, "MISSING_REFRESH_TOKEN");
    EXPECT_FALSE(later.accounts->has_saved());
}

TEST_F(CloudClientsTest, IdTokenIsRefreshedOnceShortlyBeforeItRunsOut) {
    CloudClients c(endpoints());
    auto up = sign_up(c, fresh_email());
    ASSERT_TRUE(up.ok());
    const double expires_at = up.value().expires_at;
    // With more than 600 s left the token counts as fresh, so the id_token call that follows must
    // return the same token without a securetoken request.
    EXPECT_GT(expires_at - c.clock.now(), 600);

    auto token = c.await<std::string>([&](auto done) { c.accounts->id_token(done); });
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value(), up.value().id_token);
    EXPECT_EQ(c.http.count("securetoken"), 0u);

    // Moves the test clock to 120 s before the end, when the token has not run out but is already
    // due for exchange. If expires_at were 3600, the clock would now read 3480.
    c.clock.set(expires_at - 120);
    // Stays empty until the second callback runs, which tells a caller that was forgotten from one
    // that got an error. It is declared outside the lambda because the callback writes to it by
    // reference.
    std::optional<CloudResult<std::string>> second;
    auto first = c.await<std::string>([&](auto done) {
        c.accounts->id_token(done);
        // Asked straight after the first call, so that it meets an exchange already under way and
        // must share its answer. A second exchange would show up in the securetoken count below.
        c.accounts->id_token([&](CloudResult<std::string> r) { second = std::move(r); });
    });
    ASSERT_TRUE(first.ok()) << first.error().message;
    // await waits for the first caller's answer alone, so the tree is flushed before the second
    // one is checked.
    c.tree.flush();
    ASSERT_TRUE(second && second->ok());
    EXPECT_EQ(c.http.count("securetoken"), 1u) << "two callers, one exchange";
    EXPECT_GT(c.accounts->current()->expires_at, expires_at);
}

TEST_F(CloudClientsTest, SignOutCancelsTheAnswersOfEarlierRequests) {
    CloudClients c(endpoints());
    const std::string email = fresh_email();
    ASSERT_TRUE(sign_up(c, email).ok());
    c.accounts->sign_out();
    EXPECT_EQ(c.accounts->current(), nullptr);
    // Without a sign-in, id_token must still call done, with an error, or callers waiting for a
    // token would hang.
    auto token = c.await<std::string>([&](auto done) { c.accounts->id_token(done); });
    EXPECT_EQ(token.ok() ? "" : token.error().status, "UNAUTHENTICATED");

    auto overtaken = c.await<SignInRecord>([&](auto done) {
        c.accounts->sign_in(email, "secret123", done);
        // Signing out right behind the request leaves its answer outstanding. The pending call
        // must still end in done, as CANCELLED, and a success arriving late must not put the
        // account back into current.
        c.accounts->sign_out();
    });
    ASSERT_FALSE(overtaken.ok());
    EXPECT_EQ(overtaken.error().status, "CANCELLED");
    EXPECT_EQ(c.accounts->current(), nullptr);
}

TEST_F(CloudClientsTest, RevokedSignInSignsOutAndRemovesTheSavedFile) {
    CloudClients c(endpoints());
    auto up = sign_up(c, fresh_email());
    ASSERT_TRUE(up.ok());
    ASSERT_TRUE(c.accounts->save());
    // A password change elsewhere revokes every earlier token.
    auto changed = plain_request("POST", server->url() + "/identitytoolkit.googleapis.com/v1/accounts:update?key=k",
                                 Json{{"idToken", up.value().id_token}, {"password", "another456"}, {"returnSecureToken", true}}.dump(),
                                 {{"Content-Type", "application/json"}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The client's own token still looks valid by its expiry time, so it cannot know of the
    // revocation until it asks the server. Calling refresh asks at once instead of waiting for the
    // token to near its end.
    auto r = c.await<SignInRecord>([&](auto done) { c.accounts->refresh(done); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, 400);
    // Both copies have to go, the one in memory and the one on disk: the file was saved before the
    // password change and holds the revoked refresh token, so a later start would be refused
    // again.
    EXPECT_EQ(c.accounts->current(), nullptr);
    EXPECT_FALSE(c.accounts->has_saved());
}

TEST_F(CloudClientsTest, DocumentsRoundTripEveryKindOfValueAndMergeOnUpdate) {
    CloudClients c(endpoints());
    auto up = sign_up(c, fresh_email());
    ASSERT_TRUE(up.ok());
    const std::string uid = up.value().local_id;

    // The values cover quotes and non-ASCII text, empty and nested containers and null.
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: passed through
    // one it would come back as 9007199254740992.
    const DocumentFields profile = {{"version", "1.0.0"},
                                    {"player_name", "Zoë \"Q\" ’s"},
                                    {"icon_index", 11},
                                    {"highest_score", int64_t{9007199254740993}},
                                    {"ratio", 2.5},
                                    {"won_small_ball", true},
                                    {"cities_traveled", Json::array({"Velq City", "Port"})},
                                    {"empty_list", Json::array()},
                                    {"nested", Json{{"a", 1}, {"b", Json::array({false})}}},
                                    {"nothing", nullptr}};
    auto added = c.await<StoredDocument>([&](auto done) { c.documents->add("player_profiles", uid, profile, done); });
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(added.value().id, uid);

    auto read = c.await<StoredDocument>([&](auto done) { c.documents->get("player_profiles", uid, done); });
    ASSERT_TRUE(read.ok()) << read.error().message;
    // at throws for an absent name, so a dropped field fails the test as surely as a changed one.
    // That matters for "nothing", which must come back as a field holding null and not be left
    // out.
    for (const auto& [name, value] : profile) EXPECT_EQ(read.value().fields.at(name), value) << name;
    EXPECT_TRUE(read.value().fields.at("highest_score").is_number_integer()) << "never through a double";

    // add refuses an id that is already taken, here with 409, and does not overwrite the document;
    // update is the call that may meet an existing one.
    auto twice = c.await<StoredDocument>([&](auto done) { c.documents->add("player_profiles", uid, profile, done); });
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().code, 409);
    EXPECT_EQ(twice.error().status, "ALREADY_EXISTS");

    // Update creates a missing document and later leaves the fields it is not given alone.
    auto created = c.await<StoredDocument>([&](auto done) {
        c.documents->update("leaderboard", uid, {{"player_name", "Zoë"}, {"player_title", "Affiliate"}, {"icon_index", 3}, {"score", 5}},
                            done);
    });
    ASSERT_TRUE(created.ok()) << created.error().message;
    auto raised = c.await<StoredDocument>([&](auto done) { c.documents->update("leaderboard", uid, {{"score", 7}}, done); });
    ASSERT_TRUE(raised.ok());
    EXPECT_EQ(raised.value().fields.at("score"), 7);
    EXPECT_EQ(raised.value().fields.at("player_name"), "Zoë");

    auto missing = c.await<StoredDocument>([&](auto done) { c.documents->get("leaderboard", "no such account/..", done); });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 400) << "a slash never reaches the address";
    // Unlike the slash, the characters ?, # and % are allowed in an id and must be carried as part
    // of it. Left bare in an address they would start a query, a fragment or an escape, and a
    // different document would be asked for.
    missing = c.await<StoredDocument>([&](auto done) { c.documents->get("leaderboard", "no such account?#%", done); });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 404);
    EXPECT_EQ(missing.error().status, "NOT_FOUND");

    // An empty id asks for a generated one, so the answer has to bring the new id back to the
    // caller.
    auto report = c.await<StoredDocument>([&](auto done) {
        c.documents->add("username_reports", "",
                         {{"offender", "x"},
                          {"offending_name", "Name"},
                          {"other", false},
                          {"other_description", ""},
                          {"reporter", uid},
                          {"slurs", true},
                          {"threats", false}},
                         done);
    });
    ASSERT_TRUE(report.ok()) << report.error().message;
    EXPECT_FALSE(report.value().id.empty());

    expect_no_secrets_in_urls(c, {up.value().id_token, up.value().refresh_token});
}

TEST_F(CloudClientsTest, RulesKeepOneAccountOutOfAnothersProfile) {
    // Two clients hold two separate sign-ins at the same time, so each request below carries the
    // rights of its own account.
    CloudClients a(endpoints()), b(endpoints());
    auto ua = sign_up(a, fresh_email());
    auto ub = sign_up(b, fresh_email());
    ASSERT_TRUE(ua.ok() && ub.ok());
    const std::string uid_a = ua.value().local_id;
    ASSERT_TRUE(a.await<StoredDocument>([&](auto done) { a.documents->add("player_profiles", uid_a, {{"player_name", "A"}}, done); }).ok());

    auto peek = b.await<StoredDocument>([&](auto done) { b.documents->get("player_profiles", uid_a, done); });
    auto write = b.await<StoredDocument>([&](auto done) { b.documents->update("player_profiles", uid_a, {{"player_name", "B"}}, done); });
    for (const auto* r : {&peek, &write}) {
        ASSERT_FALSE(r->ok());
        EXPECT_EQ(r->error().code, 403);
        EXPECT_EQ(r->error().status, "PERMISSION_DENIED");
    }
    // Read back by the owner, because the refusal b received does not by itself show that the
    // document was left unchanged.
    auto own = a.await<StoredDocument>([&](auto done) { a.documents->get("player_profiles", uid_a, done); });
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(own.value().fields.at("player_name"), "A");
}

TEST_F(CloudClientsTest, LeaderboardQueryIsOrderedLimitedAndOpenToPlayersWithoutAccount) {
    const std::string board = "leaderboard";
    std::vector<std::unique_ptr<CloudClients>> players;
    // Written out of order, so a sorted answer cannot come from the order of writing. The added
    // 1000000 lifts these entries above the small scores other tests put on the same board; the
    // best is 1000000 + 30 = 1000030.
    for (int score : {10, 30, 20}) {
        players.push_back(std::make_unique<CloudClients>(endpoints()));
        CloudClients& p = *players.back();
        auto up = sign_up(p, fresh_email());
        ASSERT_TRUE(up.ok());
        auto w = p.await<StoredDocument>([&](auto done) {
            p.documents->update(
                board, up.value().local_id,
                {{"player_name", "P" + std::to_string(score)}, {"player_title", "Affiliate"}, {"icon_index", 0}, {"score", 1000000 + score}},
                done);
        });
        ASSERT_TRUE(w.ok()) << w.error().message;
    }
    CloudClients guest(endpoints());
    auto top = guest.await<std::vector<StoredDocument>>([&](auto done) { guest.documents->query_top(board, "score", 100, done); });
    ASSERT_TRUE(top.ok()) << top.error().message;
    std::vector<int64_t> scores;
    for (const auto& d : top.value()) scores.push_back(d.fields.at("score").get<int64_t>());
    // At least three, not exactly three: the server is shared, so entries from other tests may be
    // in the list too.
    ASSERT_GE(scores.size(), 3u);
    // is_sorted checks for ascending order, so running it from the last element to the first
    // checks that the scores descend; equal neighbours pass.
    EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
    EXPECT_EQ(scores[0], 1000030);

    auto two = guest.await<std::vector<StoredDocument>>([&](auto done) { guest.documents->query_top(board, "score", 2, done); });
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value().size(), 2u);
    for (const auto& s : guest.http.sent)
        for (const auto& [name, value] : s.request.headers) EXPECT_NE(name, "Authorization") << "a guest sends no token";
}

TEST_F(CloudClientsTest, NoAnswerEndsAsAnErrorAfterBoundedTriesWithGrowingPauses) {
    // Nothing listens: every try fails to connect, so even a write may be tried again.
    const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
    CloudClients c(endpoints_at(dead, dead));
    auto r = c.await<StoredDocument>([&](auto done) { c.documents->get("leaderboard", "x", done); });
    ASSERT_FALSE(r.ok());
    // Code 0 means that no HTTP answer arrived, so there is no status code to report; status and
    // message carry the reason instead.
    EXPECT_EQ(r.error().code, 0);
    EXPECT_EQ(r.error().status, "UNAVAILABLE");
    EXPECT_EQ(r.error().message, "CANT_CONNECT");
    // Three tries in all: a pause of 0.5 s before the second, doubled to 1.0 s before the third.
    // After that the last failure becomes the answer.
    ASSERT_EQ(c.http.sent.size(), 3u);
    EXPECT_DOUBLE_EQ(c.http.sent[1].at - c.http.sent[0].at, 0.5);
    EXPECT_DOUBLE_EQ(c.http.sent[2].at - c.http.sent[1].at, 1.0);

    auto in = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in("a@example.com", "secret123", done); });
    EXPECT_EQ(in.ok() ? "" : in.error().message, "CANT_CONNECT");
}

TEST_F(CloudClientsTest, ARequestThatIsNeverAnsweredTimesOutAsAnError) {
    TestServer hang([](const std::string&) { return TestServer::Reply{TestServer::Reply::Kind::Hang, ""}; });
    // Only documents go to the hanging peer; the account address still points at the real server.
    auto e = endpoints_at(server->url(), "http://127.0.0.1:" + std::to_string(hang.port()));
    // Every request sent below has to run into this limit: one for the add and three for the get.
    e.timeout_seconds = 0.3;
    CloudClients c(e);
    // An add with a chosen id may be tried again (a second try meets ALREADY_EXISTS at worst);
    // one without may not, or it could add twice.
    auto generated = c.await<StoredDocument>([&](auto done) { c.documents->add("username_reports", "", {{"reporter", ""}}, done); });
    ASSERT_FALSE(generated.ok());
    EXPECT_EQ(generated.error().status, "DEADLINE_EXCEEDED");
    // Silence does not show that nothing was stored: the peer may have taken the report and failed
    // to say so. Hence a single try, unlike the refused connection, where nothing can have
    // arrived.
    EXPECT_EQ(c.http.count("username_reports"), 1u);
    auto read = c.await<StoredDocument>([&](auto done) { c.documents->get("leaderboard", "x", done); });
    EXPECT_EQ(read.ok() ? "" : read.error().message, "TIMEOUT");
    // A read changes nothing on the server, so it may be repeated after a timeout, up to the same
    // three tries as for a failed connection.
    EXPECT_EQ(c.http.count("leaderboard/x"), 3u);
}

TEST_F(CloudClientsTest, AnUnauthenticatedAnswerGetsOneRefreshAndOneMoreTry) {
    // The handler below captures the counter and both answers by reference. They are declared
    // before the server so that they are destroyed after it and stay valid for as long as it may
    // call the handler.
    std::atomic<int> seen{0};
    const std::string doc =
        R"({"name":"projects/demo-velquor/databases/(default)/documents/leaderboard/u","fields":{"score":{"integerValue":"4"}}})";
    const std::string denied = R"({"error":{"code":401,"message":"Token expired","status":"UNAUTHENTICATED"}})";
    TestServer store([&](const std::string&) {
        // seen++ yields the value before the increment: the first request sees 0 and gets the 401,
        // the second sees 1 and gets the document.
        const bool first = seen++ == 0;
        return first ? TestServer::answer(401, denied) : TestServer::answer(200, doc);
    });
    CloudClients c(endpoints_at(server->url(), "http://127.0.0.1:" + std::to_string(store.port())));
    ASSERT_TRUE(sign_up(c, fresh_email()).ok());
    auto r = c.await<StoredDocument>([&](auto done) { c.documents->get("leaderboard", "u", done); });
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The store sends whole numbers as text, "4" in this answer, and the client must hand back the
    // number 4.
    EXPECT_EQ(r.value().fields.at("score"), 4);
    // The caller made one get and saw none of this: the 401, one token exchange with the account
    // server, then the same read again.
    EXPECT_EQ(c.http.count("securetoken"), 1u);
    EXPECT_EQ(c.http.count("leaderboard/u"), 2u);

    // A token the store never takes: one refresh, then the refusal is the answer.
    TestServer never([&](const std::string&) { return TestServer::answer(401, denied); });
    CloudClients d(endpoints_at(server->url(), "http://127.0.0.1:" + std::to_string(never.port())));
    ASSERT_TRUE(sign_up(d, fresh_email()).ok());
    auto refused = d.await<StoredDocument>([&](auto done) { d.documents->get("leaderboard", "u", done); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, 401);
    EXPECT_EQ(refused.error().status, "UNAUTHENTICATED");
    // The second 401 ends the call. Without that limit a token that is refused each time would
    // send the client round between refresh and retry without end.
    EXPECT_EQ(d.http.count("leaderboard/u"), 2u);
}

}  // namespace
