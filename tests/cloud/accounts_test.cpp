// The account service over real HTTP: Identity Toolkit and Secure Token answers, codes, tokens, limits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "cloud/auth/Crypto.h"
#include "cloud/auth/IdTokenSigner.h"
#include "cloud/storage/SqliteDb.h"
#include "test_server.h"

namespace velquor::cloud::test {
namespace {

using nlohmann::json;

// Takes the text between the first and the last dot, which in a compact JWT is the payload, and
// decodes it without checking the signature. It therefore reads claims from a token the server
// would refuse just as well as from a good one. If the base64url decoding fails, the result is a
// null JSON value.
json token_payload(const std::string& token) {
    auto a = token.find('.'), b = token.rfind('.');
    auto text = base64url_decode(token.substr(a + 1, b - a - 1));
    return text ? json::parse(*text) : json();
}

// A leaderboard entry as the game writes it.
std::string entry(int64_t score) {
    // Firestore's JSON form carries 64-bit integers as strings, which is why the score goes
    // through to_string: entry(5) holds {"integerValue":"5"}, not the number 5.
    return json{{"fields",
                 {{"player_name", {{"stringValue", "P"}}},
                  {"player_title", {{"stringValue", "Affiliate"}}},
                  {"icon_index", {{"integerValue", "0"}}},
                  {"score", {{"integerValue", std::to_string(score)}}}}}}
        .dump();
}

// Reads in binary mode so keys and database pages arrive unchanged. A file that is not there gives
// an empty string, not an error, so a caller that searches the result for something absent would
// also pass on a wrong path.
std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Everything the database holds, log included, as one string to search for secrets.
std::string database_bytes(const std::filesystem::path& data_dir) {
    // In SQLite's write-ahead mode, recent commits stay in the -wal file until a checkpoint copies
    // them over, so a search of the main file alone could miss a row that was just written. The
    // -wal file may also be absent, and then it adds nothing.
    return file_bytes(data_dir / "velquor.sqlite3") + file_bytes(data_dir / "velquor.sqlite3-wal");
}

// Follows one account through sign-up, sign-in, lookup and refresh. The uid from sign-up is the
// thread: each later answer and the token's claims have to name the same one.
TEST(CloudAccounts, SignUpSignInLookupAndRefreshWorkTogether) {
    TestServer s;
    auto a = s.sign_up("Ivy@Example.com", "secret123");
    // The address is stored in lower case, so the differently cased spelling used for the sign-in
    // below still finds the same account.
    EXPECT_EQ(a.email, "ivy@example.com");
    EXPECT_EQ(a.uid.size(), 28u);

    auto in = s.auth("signInWithPassword", {{"email", "IVY@example.com"}, {"password", "secret123"}, {"returnSecureToken", true}});
    ASSERT_EQ(in.status, 200u) << in.body;
    EXPECT_EQ(in.json()["localId"], a.uid);
    EXPECT_EQ(in.json()["registered"], true);
    EXPECT_EQ(in.json()["expiresIn"], "3600");

    auto claims = token_payload(a.id_token);
    EXPECT_EQ(claims["sub"], a.uid);
    EXPECT_EQ(claims["user_id"], a.uid);
    EXPECT_EQ(claims["aud"], "demo-velquor");
    EXPECT_EQ(claims["iss"], "https://securetoken.google.com/demo-velquor");
    // The claims hold whole seconds, and their difference has to agree with the "3600" that the
    // sign-in answer gives as a string.
    EXPECT_EQ(claims["exp"].get<int64_t>() - claims["iat"].get<int64_t>(), 3600);

    auto look = s.auth("lookup", {{"idToken", a.id_token}});
    ASSERT_EQ(look.status, 200u) << look.body;
    auto user = look.json()["users"][0];
    EXPECT_EQ(user["localId"], a.uid);
    EXPECT_EQ(user["emailVerified"], false);
    // The JSON types are part of what clients parse: passwordUpdatedAt is a number, while
    // createdAt and validSince are strings. Changing one to the other would break them even with
    // the right value.
    EXPECT_TRUE(user["passwordUpdatedAt"].is_number());
    EXPECT_TRUE(user["createdAt"].is_string());
    EXPECT_TRUE(user["validSince"].is_string());
    EXPECT_FALSE(user.contains("passwordHash"));
    EXPECT_FALSE(user.contains("salt"));
    // Searches the raw body as well as the two field names above, because an encoded Argon2 hash
    // begins with the algorithm's name and would be found here under whatever field it was sent.
    EXPECT_EQ(look.body.find("argon2"), std::string::npos);

    // The same refresh token is spent here and twice more in the loop below, so a refresh must not
    // use it up or replace it.
    auto r = s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto rj = r.json();
    EXPECT_EQ(rj["user_id"], a.uid);
    EXPECT_EQ(rj["token_type"], "Bearer");
    EXPECT_EQ(rj["expires_in"], "3600");
    EXPECT_EQ(rj["id_token"], rj["access_token"]);
    // A refreshed ID token has to work as a credential in its own right, not merely be present in
    // the answer.
    EXPECT_EQ(s.auth("lookup", {{"idToken", rj["id_token"]}}).status, 200u);

    // JSON bodies, in both spellings, are accepted as the emulator accepts them.
    for (auto body : {json{{"grant_type", "refresh_token"}, {"refresh_token", a.refresh_token}},
                      json{{"grantType", "refresh_token"}, {"refreshToken", a.refresh_token}}}) {
        // The key is only the placeholder "k": with no key configured, the server asks that one be
        // given but does not compare it.
        auto j = http_request(s.port(), "POST", "/securetoken.googleapis.com/v1/token?key=k", body.dump());
        EXPECT_EQ(j.status, 200u) << j.body;
    }
}

// One row of the table below: op is the part of the path after "accounts:", body is what is
// posted, and code is the expected error without any explanatory text behind it.
struct ErrorCase {
    const char* op;
    json body;
    const char* code;
};

// Each row breaks one rule, or two where the order of the checks matters. An empty address with an
// empty password must give INVALID_EMAIL, so the address is judged first. An absent email is
// MISSING_EMAIL but an empty one is INVALID_EMAIL, while an absent and an empty password are both
// MISSING_PASSWORD.
TEST(CloudAccounts, RequestsWithMissingOrBadFieldsGetTheProtocolsErrorCodes) {
    TestServer s;
    // The table needs a real account: it makes the EMAIL_EXISTS and wrong-password rows possible,
    // and its valid token lets the "short" update get past the token check to the password rule. A
    // wrong password and an unknown address must share one code, so the answer does not reveal
    // which addresses exist.
    auto a = s.sign_up("taken@example.com");
    const std::vector<ErrorCase> cases = {
        {"signUp", {{"email", "TAKEN@example.com"}, {"password", "secret123"}}, "EMAIL_EXISTS"},
        {"signUp", {{"email", "new@example.com"}, {"password", "12345"}}, "WEAK_PASSWORD"},
        {"signUp", {{"email", "not-an-address"}, {"password", "secret123"}}, "INVALID_EMAIL"},
        {"signUp", {{"email", ""}, {"password", ""}}, "INVALID_EMAIL"},
        {"signUp", {{"password", "secret123"}}, "MISSING_EMAIL"},
        {"signUp", {{"email", "new@example.com"}}, "MISSING_PASSWORD"},
        {"signUp", {{"email", "new@example.com"}, {"password", ""}}, "MISSING_PASSWORD"},
        {"signInWithPassword", {{"email", "taken@example.com"}, {"password", "wrong-one"}}, "INVALID_LOGIN_CREDENTIALS"},
        {"signInWithPassword", {{"email", "nobody@example.com"}, {"password", "secret123"}}, "INVALID_LOGIN_CREDENTIALS"},
        {"signInWithPassword", {{"email", "taken@example.com"}}, "MISSING_PASSWORD"},
        {"signInWithPassword", {{"email", "bad"}, {"password", "x"}}, "INVALID_EMAIL"},
        {"lookup", json::object(), "MISSING_ID_TOKEN"},
        {"lookup", {{"idToken", "garbage"}}, "INVALID_ID_TOKEN"},
        {"delete", json::object(), "MISSING_ID_TOKEN"},
        {"sendOobCode", json::object(), "MISSING_REQ_TYPE"},
        {"sendOobCode", {{"requestType", "VERIFY_EMAIL"}}, "INVALID_ID_TOKEN"},
        {"sendOobCode", {{"requestType", "PASSWORD_RESET"}}, "MISSING_EMAIL"},
        {"update", json::object(), "INVALID_REQ_TYPE"},
        {"update", {{"oobCode", "made-up"}}, "INVALID_OOB_CODE"},
        {"update", {{"idToken", a.id_token}, {"password", "short"}}, "WEAK_PASSWORD"},
        {"resetPassword", json::object(), "MISSING_OOB_CODE"},
        {"resetPassword", {{"oobCode", "made-up"}}, "INVALID_OOB_CODE"},
    };
    for (const auto& c : cases) {
        auto r = s.auth(c.op, c.body);
        EXPECT_EQ(r.status, 400u) << c.op << " " << c.body.dump() << " " << r.body;
        // error_code() gives only the part before " : ", so WEAK_PASSWORD matches here although
        // the full message, checked after the loop, goes on with a sentence.
        EXPECT_EQ(r.error_code(), c.code) << c.op << " " << c.body.dump() << " " << r.body;
        // Identity Toolkit errors carry an errors array and no status.
        auto j = r.json();
        EXPECT_TRUE(j["error"]["errors"].is_array()) << r.body;
        EXPECT_FALSE(j["error"].contains("status")) << r.body;
    }
    // The five characters of "12345" are one short of the minimum of six. The whole message is
    // compared here because clients may show or parse the text after the colon.
    auto weak = s.auth("signUp", {{"email", "new@example.com"}, {"password", "12345"}});
    EXPECT_EQ(weak.json()["error"]["message"], "WEAK_PASSWORD : Password should be at least 6 characters");
}

// These requests fail before the account logic has a say, so the expected errors carry a status
// text such as INVALID_ARGUMENT, unlike the Identity Toolkit errors in the test above.
TEST(CloudAccounts, TheFrontEndRejectsMalformedRequestsLikeGoogles) {
    TestServer s;
    const std::string path = "/identitytoolkit.googleapis.com/v1/accounts:signUp";
    // An empty content_type means the test sets no such header, and an empty status_text means
    // that only the HTTP status is compared, as for the 405 row.
    struct Case {
        std::string method, target, body, content_type;
        unsigned status;
        std::string status_text;
    };
    // Paths are matched exactly: an encoded colon (%3A) and a lower-case "signup" are both 404. A
    // request without a key is 403 even though its body is fine. The body rows cover a wrong
    // content type, cut-off and broken JSON, a top-level array, 200 nested arrays, and a number
    // where a string belongs.
    const std::vector<Case> cases = {
        {"GET", path + "?key=k", "", "", 405, ""},
        {"POST", path, "{}", "application/json", 403, "PERMISSION_DENIED"},
        {"POST", "/identitytoolkit.googleapis.com/v1/accounts%3AsignUp?key=k", "{}", "application/json", 404, "NOT_FOUND"},
        {"POST", "/identitytoolkit.googleapis.com/v1/accounts:signup?key=k", "{}", "application/json", 404, "NOT_FOUND"},
        {"POST", path + "?key=k", "email=a", "application/x-www-form-urlencoded", 400, "INVALID_ARGUMENT"},
        {"POST", path + "?key=k", "{\"email\":", "application/json", 400, "INVALID_ARGUMENT"},
        {"POST", path + "?key=k", "{bad", "application/json", 400, "INVALID_ARGUMENT"},
        {"POST", path + "?key=k", "[1]", "application/json", 400, "INVALID_ARGUMENT"},
        {"POST", path + "?key=k", std::string(200, '[') + std::string(200, ']'), "application/json", 400, "INVALID_ARGUMENT"},
        {"POST", path + "?key=k", "{\"email\":7,\"password\":\"secret123\"}", "application/json", 400, "INVALID_ARGUMENT"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> headers;
        if (!c.content_type.empty()) headers["Content-Type"] = c.content_type;
        auto r = http_request(s.port(), c.method, c.target, c.body, headers);
        // Only the first 40 characters of the body go into the failure message, which keeps the
        // row with 400 brackets readable.
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << c.body.substr(0, 40) << " " << r.body;
        if (!c.status_text.empty()) {
            EXPECT_EQ(r.error_status(), c.status_text) << r.body;
        }
    }
    // The API key also comes as a header.
    auto h = http_request(s.port(), "POST", path, R"({"email":"h@example.com","password":"secret123"})", {{"X-Goog-Api-Key", "k"}});
    EXPECT_EQ(h.status, 200u) << h.body;
    // Over the body limit the server answers 413 without reading the rest.
    auto big = http_request(s.port(), "POST", path + "?key=k", std::string(2 << 20, ' '));
    // The body is 2 << 20 = 2,097,152 spaces. Blank text is not valid JSON either, so getting 413
    // and not 400 shows that the size is judged before the content.
    EXPECT_EQ(big.status, 413u);
    // A request that is not HTTP gets 400 and the connection closed; the server goes on answering.
    EXPECT_NE(raw_exchange(s.port(), "NONSENSE\r\n\r\n").find("400"), std::string::npos);
    // A new connection is opened for this, so it proves that the bad exchange closed only its own
    // connection and did not take the server down.
    EXPECT_EQ(http_request(s.port(), "GET", "/health").status, 200u);
}

// With a key configured, a different key is refused with 400, not the 403 given for an absent one.
// Both calls send the same new address, so the second could not succeed if the first had created
// the account before checking the key.
TEST(CloudAccounts, AConfiguredApiKeyIsRequired) {
    TestServer s([](Settings& st) { st.api_key = "the-key"; });
    auto wrong = s.auth("signUp", {{"email", "k@example.com"}, {"password", "secret123"}}, "other");
    EXPECT_EQ(wrong.status, 400u);
    EXPECT_EQ(wrong.error_status(), "INVALID_ARGUMENT");
    EXPECT_EQ(s.auth("signUp", {{"email", "k@example.com"}, {"password", "secret123"}}, "the-key").status, 200u);
}

// Two independent limits, each on its own server so that counts from one part cannot leak into the
// other.
TEST(CloudAccounts, SignInAttemptsAreLimitedPerAccountAndPerAddress) {
    {
        TestServer s([](Settings& st) { st.account_failures_per_window = 3; });
        s.sign_up("limited@example.com");
        // Three wrong passwords use up the limit of 3. They still get the ordinary answer; the
        // refusal starts with the fourth attempt.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.auth("signInWithPassword", {{"email", "limited@example.com"}, {"password", "wrong-pass"}}).error_code(),
                      "INVALID_LOGIN_CREDENTIALS");
        // Now even the right password is turned away, and so is a guess at an unknown account's neighbour.
        EXPECT_EQ(s.auth("signInWithPassword", {{"email", "limited@example.com"}, {"password", "secret123"}}).error_code(),
                  "TOO_MANY_ATTEMPTS_TRY_LATER");
        // Another account from the same client address still gets the ordinary answer, which shows
        // that the limit reached above belongs to the account and not to the caller.
        EXPECT_EQ(s.auth("signInWithPassword", {{"email", "other@example.com"}, {"password", "secret123"}}).error_code(),
                  "INVALID_LOGIN_CREDENTIALS");
    }
    {
        TestServer s([](Settings& st) { st.address_attempts_per_minute = 4; });
        // Each attempt names a different account, u0 to u3, so no account collects more than one
        // failure and only the address count can reach its limit of 4.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.auth("signInWithPassword", {{"email", "u" + std::to_string(i) + "@example.com"}, {"password", "x"}}).error_code(),
                      "INVALID_LOGIN_CREDENTIALS");
        EXPECT_EQ(s.auth("signInWithPassword", {{"email", "u9@example.com"}, {"password", "x"}}).error_code(),
                  "TOO_MANY_ATTEMPTS_TRY_LATER");
        // Sign-up draws on the same per-address budget as sign-in. A new address with a good
        // password is refused because the four sign-ins have already spent it.
        EXPECT_EQ(s.auth("signUp", {{"email", "u9@example.com"}, {"password", "secret123"}}).error_code(), "TOO_MANY_ATTEMPTS_TRY_LATER");
    }
}

// A password change ends every session, not just the one that asked for it, and hands the caller a
// new pair of tokens to go on with.
TEST(CloudAccounts, ChangingThePasswordRevokesEveryEarlierToken) {
    TestServer s;
    auto a = s.sign_up("change@example.com", "first-pass");
    // A second sign-in gives a token that plays no part in the update, so its refusal below shows
    // that revocation covers the whole account.
    auto second = s.auth("signInWithPassword", {{"email", a.email}, {"password", "first-pass"}}).json();
    auto up = s.auth("update", {{"idToken", a.id_token}, {"password", "second-pass"}, {"returnSecureToken", true}});
    ASSERT_EQ(up.status, 200u) << up.body;
    auto fresh = up.json();
    // The caller's own token is revoked by the change as well, so without the new pair in this
    // answer the client would be signed out by its own request.
    ASSERT_TRUE(fresh.contains("idToken"));

    // A revoked token answers TOKEN_EXPIRED although its hour has not run out. Clients get one
    // code for both cases and react by signing in again.
    EXPECT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).error_code(), "TOKEN_EXPIRED");
    EXPECT_EQ(s.auth("lookup", {{"idToken", second["idToken"]}}).error_code(), "TOKEN_EXPIRED");
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token).error_code(), "TOKEN_EXPIRED");
    // The new token is issued in the same moment as the revocation, so the cut-off has to spare it
    // even when both fall within one second.
    EXPECT_EQ(s.auth("lookup", {{"idToken", fresh["idToken"]}}).status, 200u);
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + fresh["refreshToken"].get<std::string>()).status, 200u);
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "first-pass"}}).error_code(), "INVALID_LOGIN_CREDENTIALS");
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "second-pass"}}).status, 200u);
}

// The code travels only by mail: the answer to the request does not include it, and the database
// keeps it only in a form from which it cannot be read back.
TEST(CloudAccounts, AVerificationCodeWorksOnceAndIsStoredOnlyHashed) {
    TestServer s;
    auto a = s.sign_up("verify@example.com");
    auto sent = s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}});
    ASSERT_EQ(sent.status, 200u) << sent.body;
    EXPECT_EQ(sent.json()["email"], a.email);
    // Returning the code here would let the holder of the ID token confirm an address without
    // being able to read its mail.
    EXPECT_FALSE(sent.json().contains("oobCode"));
    std::string code = s.latest_code("verifyEmail");
    ASSERT_FALSE(code.empty());
    // The search includes the write-ahead log, where a code stored as plain text a moment ago
    // would most likely still be.
    EXPECT_EQ(database_bytes(s.data_dir() / "data").find(code), std::string::npos);

    // No ID token is sent with the code: the code alone identifies the account, so the link also
    // works in a browser that is not signed in.
    auto ok = s.auth("update", {{"oobCode", code}});
    ASSERT_EQ(ok.status, 200u) << ok.body;
    EXPECT_EQ(ok.json()["emailVerified"], true);
    EXPECT_EQ(ok.json()["localId"], a.uid);
    EXPECT_EQ(s.auth("update", {{"oobCode", code}}).error_code(), "INVALID_OOB_CODE");
    // A reset code check does not accept a verification code either.
    EXPECT_EQ(s.auth("resetPassword", {{"oobCode", code}}).error_code(), "INVALID_OOB_CODE");

    // The old ID token still says unverified until it is refreshed, as Firebase's do.
    EXPECT_EQ(token_payload(a.id_token)["email_verified"], false);
    // The refresh token from before the verification still works, so verifying does not revoke
    // sessions as a password change does. The refreshed token takes email_verified from the
    // account as it is now.
    auto r = s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token).json();
    EXPECT_EQ(token_payload(r["id_token"])["email_verified"], true);
    EXPECT_EQ(s.auth("lookup", {{"idToken", r["id_token"]}}).json()["users"][0]["emailVerified"], true);
}

// Without a newPassword, resetPassword only checks the code; with one, it spends the code. The
// test walks through both and then confirms that the reset revokes tokens like an ordinary
// password change.
TEST(CloudAccounts, APasswordResetCodeCanBeCheckedThenUsedOnce) {
    TestServer s;
    auto a = s.sign_up("reset@example.com", "old-password");
    // An unknown address gets the same answer and no mail: the answer must not tell who has an account.
    auto unknown = s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "ghost@example.com"}});
    EXPECT_EQ(unknown.status, 200u);
    // The outbox is the one place where the two requests may differ: it stays at 0 for the unknown
    // address and goes to 1 for the real one, which is also found when typed in another case.
    EXPECT_EQ(s.outbox_size(), 0u);
    ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "RESET@example.com"}}).status, 200u);
    EXPECT_EQ(s.outbox_size(), 1u);
    std::string code = s.latest_code("resetPassword");
    ASSERT_FALSE(code.empty());

    // Checks twice, because a client checks the code before it shows the form, and that must leave
    // the code usable.
    for (int i = 0; i < 2; ++i) {
        auto check = s.auth("resetPassword", {{"oobCode", code}});
        ASSERT_EQ(check.status, 200u) << check.body;
        EXPECT_EQ(check.json()["requestType"], "PASSWORD_RESET");
        EXPECT_EQ(check.json()["email"], a.email);
    }
    // A refused password must not cost the user the code: "tiny" fails the length rule, and the
    // same code then succeeds on the next line.
    EXPECT_EQ(s.auth("resetPassword", {{"oobCode", code}, {"newPassword", "tiny"}}).error_code(), "WEAK_PASSWORD");
    auto used = s.auth("resetPassword", {{"oobCode", code}, {"newPassword", "new-password"}});
    ASSERT_EQ(used.status, 200u) << used.body;
    // Once spent, the code is refused even with an acceptable password, so an old mail cannot
    // change the password a second time.
    EXPECT_EQ(s.auth("resetPassword", {{"oobCode", code}, {"newPassword", "third-password"}}).error_code(), "INVALID_OOB_CODE");
    EXPECT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).error_code(), "TOKEN_EXPIRED");
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token).error_code(), "TOKEN_EXPIRED");
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "old-password"}}).error_code(), "INVALID_LOGIN_CREDENTIALS");
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "new-password"}}).status, 200u);
}

// Covers the pages behind the mailed links: verifying takes a single GET, while a reset needs a
// GET for the form and a POST to apply it.
TEST(CloudAccounts, TheLinksInTheMailWorkInABrowser) {
    TestServer s([](Settings& st) { st.outbox_page = true; });
    auto a = s.sign_up("links@example.com", "old-password");
    s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}});
    auto verify = http_request(s.port(), "GET", "/__/auth/action?mode=verifyEmail&oobCode=" + s.latest_code("verifyEmail"));
    EXPECT_EQ(verify.status, 200u);
    EXPECT_NE(verify.body.find("verified"), std::string::npos);
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "old-password"}}).status, 200u);
    // A second account made after the first was verified must start unverified, which shows that
    // the flag belongs to one account only.
    auto fresh = s.sign_up("links2@example.com", "old-password");
    EXPECT_EQ(s.auth("lookup", {{"idToken", fresh.id_token}}).json()["users"][0]["emailVerified"], false);

    s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", a.email}});
    std::string code = s.latest_code("resetPassword");
    auto form = http_request(s.port(), "GET", "/__/auth/action?mode=resetPassword&oobCode=" + code);
    EXPECT_EQ(form.status, 200u);
    // Opening the link only shows the form. The code has to survive this GET, because the POST
    // below still needs it.
    EXPECT_NE(form.body.find("<form method=\"post\""), std::string::npos);
    // The page's own URL contains the reset code. Without this policy, a browser could pass the
    // URL to other pages in the Referer header.
    EXPECT_EQ(form.header("referrer-policy"), "no-referrer");
    auto posted = http_request(s.port(), "POST", "/__/auth/action", "mode=resetPassword&oobCode=" + code + "&newPassword=from-the-page",
                               {{"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(posted.status, 200u) << posted.body;
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "from-the-page"}}).status, 200u);
    // The POST spent the code, so opening the same link again gives 400 and no form.
    auto again = http_request(s.port(), "GET", "/__/auth/action?mode=resetPassword&oobCode=" + code);
    EXPECT_EQ(again.status, 400u);

    auto outbox = http_request(s.port(), "GET", "/outbox");
    EXPECT_EQ(outbox.status, 200u);
    EXPECT_NE(outbox.body.find("links@example.com"), std::string::npos);
}

// Behind a reverse proxy: the outbox page is for the operator at this machine only, and the limits count
// the clients the trusted proxy names. A stranger failing an account's password from many addresses
// does not lock its owner out.
TEST(CloudAccounts, BehindAProxyLimitsCountClientsAndTheOwnerStillGetsIn) {
    {
        TestServer off;
        EXPECT_EQ(http_request(off.port(), "GET", "/outbox").status, 404u) << "the outbox page is off unless asked for";
        TestServer on([](Settings& st) { st.outbox_page = true; });
        EXPECT_EQ(http_request(on.port(), "GET", "/outbox").status, 200u);
        // A local proxy forwarding a stranger is not the operator.
        EXPECT_EQ(http_request(on.port(), "GET", "/outbox", "", {{"X-Forwarded-For", "203.0.113.7"}}).status, 404u);
        // Trusting the local proxy does not open the page: the client is then the forwarded
        // address, which is not this machine, so the answer is still 404.
        TestServer proxied([](Settings& st) {
            st.outbox_page = true;
            st.trusted_proxy = "127.0.0.1";
        });
        EXPECT_EQ(http_request(proxied.port(), "GET", "/outbox", "", {{"X-Forwarded-For", "203.0.113.7"}}).status, 404u);
    }
    TestServer s([](Settings& st) {
        st.trusted_proxy = "127.0.0.1";
        st.account_failures_per_window = 3;
        st.address_attempts_per_minute = 5;
    });
    auto from = [&](const std::string& address, const std::string& password) {
        return http_request(s.port(), "POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k",
                            json{{"email", "owner@example.com"}, {"password", password}}.dump(),
                            {{"X-Forwarded-For", "198.51.100.1, " + address}})
            .error_code();
    };
    s.sign_up("owner@example.com", "owner-pass");
    EXPECT_EQ(from("203.0.113.10", "owner-pass"), "");  // the owner's usual address
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(from("198.51.100." + std::to_string(20 + i), "guess" + std::to_string(i)),
                  i < 3 ? "INVALID_LOGIN_CREDENTIALS" : "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_EQ(from("198.51.100.99", "owner-pass"), "TOO_MANY_ATTEMPTS_TRY_LATER") << "a new address waits out the account's limit";
    // An address that has signed in to the account before is not held to the failures of others.
    // This is only its second attempt, so its own budget is not in play either.
    EXPECT_EQ(from("203.0.113.10", "owner-pass"), "") << "the owner was locked out";
    // Each client address has its own budget; the proxy's own address is not charged for them.
    for (int i = 0; i < 5; ++i) from("198.51.100.50", "x");
    EXPECT_EQ(from("198.51.100.50", "x"), "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_EQ(from("198.51.100.51", "owner-pass"), "TOO_MANY_ATTEMPTS_TRY_LATER");
    // The owner's third attempt is still within the budget of 5, so the attempts made from the
    // other addresses were not charged to this one.
    EXPECT_EQ(from("203.0.113.10", "owner-pass"), "");
}

// Ages rows by writing to the database directly, since waiting for real expiry would take too
// long, and then restarts the server to see what it removes.
TEST(CloudAccounts, ExpiredRefreshTokensAndCodesArePurged) {
    TestServer s;
    auto a = s.sign_up("purged@example.com");
    // This sign-in leaves a second refresh token that is not aged, so the test can tell a purge of
    // expired rows from one that clears the whole table.
    auto kept = s.auth("signInWithPassword", {{"email", a.email}, {"password", "secret123"}}).json();
    ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", a.id_token}}).status, 200u);
    auto db_file = s.data_dir() / "data" / "velquor.sqlite3";
    // Opens a new connection for each count, so it sees what the server has committed by then. The
    // number is read before reset(), because SQLite's column values are only valid while the
    // statement is on its row.
    auto count = [&](const char* sql) {
        SqliteDb db(db_file, true);
        auto& st = db.prepare(sql);
        st.step();
        int64_t n = st.integer(0);
        st.reset();
        return n;
    };
    {
        SqliteDb db(db_file, false);
        // The running server has the same file open. With the timeout, a write here waits up to 5
        // seconds for a lock instead of failing at once.
        db.exec("PRAGMA busy_timeout = 5000");
        // The table holds the SHA-256 of the token, not the token itself, so the row has to be
        // looked up by hash. An expiry of 1 ms lies far in the past.
        db.prepare("UPDATE refresh_tokens SET expires_ms = 1 WHERE token_hash = ?").bind(sha256_hex(a.refresh_token)).run();
        db.exec("UPDATE oob_codes SET expires_ms = 1");
    }
    // Both rows are still there although one has expired: this fixes the starting point, so the
    // drop to 1 can be put down to the restart.
    ASSERT_EQ(count("SELECT COUNT(*) FROM refresh_tokens"), 2);
    s.restart();
    EXPECT_EQ(count("SELECT COUNT(*) FROM refresh_tokens"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM oob_codes"), 0);
    // The remaining token has to work after the restart as well as be counted, so sessions outlive
    // a restart of the server.
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + kept["refreshToken"].get<std::string>()).status, 200u);
    // A flag that is not a flag is the client's error, not the server's.
    auto yes = s.auth("signInWithPassword", {{"email", a.email}, {"password", "secret123"}, {"returnSecureToken", "yes"}});
    // The text "yes" is not a JSON boolean. It has to be caught as bad input with 400, not surface
    // as a 500; the query below holds the document side to the same rule.
    EXPECT_EQ(yes.status, 400u) << yes.body;
    auto odd = s.doc("POST", ":runQuery", R"({"structuredQuery":{"from":[{"collectionId":"leaderboard","allDescendants":"yes"}]}})");
    EXPECT_EQ(odd.status, 400u) << odd.body;
}

// Deleting removes the account and its sessions but not what it wrote, and frees the address for a
// new sign-up.
TEST(CloudAccounts, ADeletedAccountIsGoneButItsDocumentsStay) {
    TestServer s;
    auto a = s.sign_up("gone@example.com");
    ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, entry(5), a.id_token).status, 200u);
    auto del = s.auth("delete", {{"idToken", a.id_token}});
    ASSERT_EQ(del.status, 200u) << del.body;
    EXPECT_EQ(del.json()["kind"], "identitytoolkit#DeleteAccountResponse");
    // The ID token is still correctly signed and unexpired, so the refusal comes from looking up
    // the account, and the code says so: USER_NOT_FOUND, not TOKEN_EXPIRED.
    EXPECT_EQ(s.auth("delete", {{"idToken", a.id_token}}).error_code(), "USER_NOT_FOUND");
    EXPECT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).error_code(), "USER_NOT_FOUND");
    // Unlike after a password change, where a refresh token gives TOKEN_EXPIRED, the token of a
    // deleted account is answered like one that never existed.
    EXPECT_EQ(s.refresh_form("grant_type=refresh_token&refresh_token=" + a.refresh_token).error_code(), "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(s.auth("signInWithPassword", {{"email", a.email}, {"password", "secret123"}}).error_code(), "INVALID_LOGIN_CREDENTIALS");
    EXPECT_EQ(s.doc("GET", "leaderboard/" + a.uid).status, 200u);
    // The address can be used again.
    EXPECT_EQ(s.auth("signUp", {{"email", a.email}, {"password", "secret123"}}).status, 200u);
}

// Each token is wrong in a single respect where possible, so that a failing row points to the
// check that let it through.
TEST(CloudAccounts, ForgedExpiredAndForeignTokensAreRefused) {
    TestServer s;
    auto a = s.sign_up("victim@example.com");
    auto b = s.sign_up("attacker@example.com");
    // The server's own key is read so that tokens can be made with a good signature and a fault
    // elsewhere, in the project or the lifetime. Tokens with a bad signature would never reach
    // those checks.
    auto key = file_bytes(s.data_dir() / "data" / "keys" / "id-token-ed25519.key");
    UserRecord victim;
    victim.uid = a.uid;
    victim.email = a.email;

    // Splits a token into header, payload and signature, in that order, at its first and last
    // dots.
    auto parts = [](const std::string& t) {
        auto x = t.find('.'), y = t.rfind('.');
        return std::array<std::string, 3>{t.substr(0, x), t.substr(x + 1, y - x - 1), t.substr(y + 1)};
    };
    auto p = parts(b.id_token);
    auto payload = token_payload(b.id_token);
    payload["sub"] = payload["user_id"] = a.uid;
    // The header and signature are genuine but belong to the other account's payload, so only
    // verifying the signature over the payload can reveal the swap.
    std::string swapped = p[0] + "." + base64url_encode(payload.dump()) + "." + p[2];
    // The text ends in a dot, which leaves an empty signature. A verifier that believed the
    // header's "alg" would accept it.
    std::string unsigned_none = base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." + base64url_encode(payload.dump()) + ".";
    std::string other_key = IdTokenSigner(IdTokenSigner::generate_secret_key(), "demo-velquor", 3600).sign(victim, 0);
    std::string other_project = IdTokenSigner(key, "someone-else", 3600).sign(victim, 0);
    // With a lifetime of 0 the token expires in the second it is issued, so no waiting is needed.
    std::string expired = IdTokenSigner(key, "demo-velquor", 0).sign(victim, 0);
    // The u suffix matters: 100 * 365 * 24 * 3600 = 3,153,600,000 fits in 32 unsigned bits but
    // would overflow a signed int. The signature is good, so the refusal has to come from the
    // lifetime being longer than the server would issue.
    std::string century = IdTokenSigner(key, "demo-velquor", 100u * 365 * 24 * 3600).sign(victim, 0);

    struct Case {
        std::string name, token, auth_code;
    };
    const std::vector<Case> cases = {
        {"payload swapped", swapped, "INVALID_ID_TOKEN"},
        {"alg none", unsigned_none, "INVALID_ID_TOKEN"},
        {"another key", other_key, "INVALID_ID_TOKEN"},
        {"another project", other_project, "INVALID_ID_TOKEN"},
        {"expired", expired, "TOKEN_EXPIRED"},
        {"validly signed, a hundred years long", century, "INVALID_ID_TOKEN"},
        {"truncated", a.id_token.substr(0, a.id_token.size() - 5), "INVALID_ID_TOKEN"},
    };
    // Both sides have to refuse each token, in their own form: the account endpoint with its own
    // code, the document endpoint with 401 and UNAUTHENTICATED whatever the reason.
    for (const auto& c : cases) {
        EXPECT_EQ(s.auth("lookup", {{"idToken", c.token}}).error_code(), c.auth_code) << c.name;
        auto w = s.doc("PATCH", "player_profiles/" + a.uid, R"({"fields":{"player_name":{"stringValue":"pwned"}}})", c.token);
        EXPECT_EQ(w.status, 401u) << c.name << " " << w.body;
        EXPECT_EQ(w.error_status(), "UNAUTHENTICATED") << c.name;
    }
    // The genuine token is let in and finds nothing: 404 proves that none of the refused writes
    // above left a document behind.
    EXPECT_EQ(s.doc("GET", "player_profiles/" + a.uid, "", a.id_token).status, 404u);

    // The grant type is checked even when the refresh token is good, and an ID token is not
    // accepted in a refresh token's place.
    const std::vector<std::pair<std::string, std::string>> refresh_cases = {
        {"grant_type=refresh_token", "MISSING_REFRESH_TOKEN"},
        {"grant_type=refresh_token&refresh_token=made-up", "INVALID_REFRESH_TOKEN"},
        {"refresh_token=" + a.refresh_token, "MISSING_GRANT_TYPE"},
        {"grant_type=password&refresh_token=" + a.refresh_token, "INVALID_GRANT_TYPE"},
        {"grant_type=refresh_token&refresh_token=" + a.id_token, "INVALID_REFRESH_TOKEN"},
    };
    for (const auto& [body, code] : refresh_cases) EXPECT_EQ(s.refresh_form(body).error_code(), code) << body;
}

// Every document endpoint refuses what the account endpoints refuse, also for tokens it has already
// seen and remembered.
TEST(CloudAccounts, RevokedDeletedAndDisabledTokensAreRefusedByEveryDocumentEndpoint) {
    TestServer s;
    // Tries a read, a write, a delete, a create and a query with the same token and returns the
    // five statuses in that order, so a mismatch with the expected list shows which endpoint let
    // it through.
    auto every_endpoint = [&](const Account& a, const std::string& token) {
        std::vector<unsigned> out;
        out.push_back(s.doc("GET", "player_profiles/" + a.uid, "", token).status);
        out.push_back(s.doc("PATCH", "leaderboard/" + a.uid, entry(7), token).status);
        out.push_back(s.doc("DELETE", "leaderboard/" + a.uid, "", token).status);
        out.push_back(s.doc("POST", "username_reports", R"({"fields":{"reporter":{"stringValue":")" + a.uid + R"("}}})", token).status);
        out.push_back(s.top(10, token).status);
        return out;
    };
    const std::vector<unsigned> refused(5, 401u);
    // Uses the token successfully once, so the server may remember it as valid before the account
    // changes. Without this step, the refusals would not show that a remembered token is checked
    // again. A failed ASSERT only leaves this lambda, not the test.
    auto warm = [&](const Account& a, const std::string& token) {
        ASSERT_EQ(s.doc("PATCH", "leaderboard/" + a.uid, entry(1), token).status, 200u);
    };

    // A password change.
    auto a = s.sign_up("changed@example.com", "first-pass");
    warm(a, a.id_token);
    ASSERT_EQ(s.auth("update", {{"idToken", a.id_token}, {"password", "second-pass"}}).status, 200u);
    EXPECT_EQ(every_endpoint(a, a.id_token), refused);

    // A password reset.
    auto b = s.sign_up("reset@example.com");
    warm(b, b.id_token);
    ASSERT_EQ(s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", b.email}}).status, 200u);
    ASSERT_EQ(s.auth("resetPassword", {{"oobCode", s.latest_code("resetPassword")}, {"newPassword", "another-pass"}}).status, 200u);
    EXPECT_EQ(every_endpoint(b, b.id_token), refused);
    // A new sign-in after the reset reads the same document, so what is refused is the old token
    // and not the account.
    auto again = s.auth("signInWithPassword", {{"email", b.email}, {"password", "another-pass"}}).json();
    EXPECT_EQ(s.doc("GET", "leaderboard/" + b.uid, "", again.value("idToken", "")).status, 200u);

    // A deleted account.
    auto c = s.sign_up("deleted@example.com");
    warm(c, c.id_token);
    ASSERT_EQ(s.auth("delete", {{"idToken", c.id_token}}).status, 200u);
    EXPECT_EQ(every_endpoint(c, c.id_token), refused);

    // An account an operator disabled in the database.
    auto d = s.sign_up("disabled@example.com");
    {
        // The change is made behind the running server's back and without a restart, so it has to
        // consult the database and not rely on what it remembers about the account.
        SqliteDb db(s.data_dir() / "data" / "velquor.sqlite3", false);
        db.exec("PRAGMA busy_timeout = 5000");
        db.prepare("UPDATE users SET disabled = 1 WHERE uid = ?").bind(d.uid).run();
    }
    EXPECT_EQ(s.auth("lookup", {{"idToken", d.id_token}}).error_code(), "USER_DISABLED");
    EXPECT_EQ(every_endpoint(d, d.id_token), refused);
}

// A token verified and remembered while it was valid is refused once it expires.
TEST(CloudAccounts, ARememberedTokenIsRefusedOnceItExpires) {
    // Two seconds is long enough to use the token while it is valid and short enough to wait out.
    TestServer s([](Settings& st) { st.token_lifetime_s = 2; });
    auto a = s.sign_up("short@example.com");
    EXPECT_EQ(token_payload(a.id_token)["exp"].get<int64_t>() - token_payload(a.id_token)["iat"].get<int64_t>(), 2);
    // 404 here means that the token was accepted and the document is not there; a refused token
    // would give 401, as it does after the wait.
    ASSERT_EQ(s.doc("GET", "leaderboard/" + a.uid, "", a.id_token).status, 404u);
    ASSERT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).status, 200u);
    // 2300 ms passes the 2 second lifetime with 300 ms to spare. A shorter wait could end before
    // the expiry and make the test unreliable.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_EQ(s.doc("GET", "leaderboard/" + a.uid, "", a.id_token).status, 401u);
    EXPECT_EQ(s.auth("lookup", {{"idToken", a.id_token}}).error_code(), "TOKEN_EXPIRED");
}

// Sends secrets by each route used here, in JSON bodies, form bodies and a query string, then
// searches the database and the access log for them.
TEST(CloudAccounts, NoSecretIsLoggedOrStoredInTheClear) {
    TempDir logs;
    // The log lives in its own directory, declared outside the server's scope, so it can still be
    // read after the server and its data directory are gone.
    auto log_file = logs.path() / "access.log";
    std::string password = "hunter2-hunter2";
    std::string refresh, id_token;
    std::filesystem::path data;
    {
        TestServer s([&](Settings& st) { st.access_log = log_file.string(); });
        data = s.data_dir() / "data";
        auto a = s.sign_up("secret@example.com", password);
        refresh = a.refresh_token;
        id_token = a.id_token;
        s.refresh_form("grant_type=refresh_token&refresh_token=" + refresh);
        s.auth("signInWithPassword", {{"email", a.email}, {"password", password}});
        s.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", a.email}});
        http_request(s.port(), "GET", "/__/auth/action?mode=resetPassword&oobCode=" + s.latest_code("resetPassword"));
        // Stopping first means that the files are no longer being written while they are searched.
        s.stop();
        auto stored = database_bytes(data);
        EXPECT_EQ(stored.find(password), std::string::npos);
        EXPECT_EQ(stored.find(refresh), std::string::npos);
        // The struct keyword is needed because stat also names the function called on the next
        // line.
        struct stat st {};
        ASSERT_EQ(::stat((data / "keys" / "id-token-ed25519.key").c_str(), &st), 0);
        // The mask drops the file type bits. 0600 lets only the owner read the signing key, and
        // 0700 below keeps others out of the whole data directory.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    auto log = file_bytes(log_file);
    // Proves that requests were logged at all; an empty or missing log would pass all the searches
    // below.
    EXPECT_NE(log.find("accounts:signUp"), std::string::npos);
    // Only the first 40 characters of the ID token are searched for, so a shortened token in the
    // log is found too. "key=" and "oobCode" are parameter names: finding either would mean that
    // query strings are being logged.
    for (const auto& secret : {password, refresh, id_token.substr(0, 40), std::string("key="), std::string("oobCode")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace velquor::cloud::test
