// The same account client, unchanged, against the Firebase Auth emulator (firebase-tools from
// node_modules, started offline by the suite): proof that it speaks Firebase, not only our server.
#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "CloudPeers.h"

using platform::AccountUserData;
using platform::Acknowledged;
using platform::CloudResult;
using platform::SignInRecord;

namespace {

// One emulator serves the whole suite, which owns it: it is created before the first test and
// deleted after the last. The pointer is null outside that span, so use it only from SetUp, the
// test bodies and what they call.
AuthEmulator* emulator = nullptr;

class AuthEmulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { emulator = new AuthEmulator(); }
    static void TearDownTestSuite() {
        delete emulator;
        emulator = nullptr;
    }
    void SetUp() override {
        // A missing installation skips the test, while an installed emulator that did not come up
        // fails it and prints its log. A skip or fatal failure in SetUp also keeps the test body
        // from running.
        if (!emulator->installed()) GTEST_SKIP() << "node_modules/firebase-tools is not installed (scripts/install-deps)";
        ASSERT_TRUE(emulator->ok()) << emulator->log();
    }
    static platform::CloudEndpoints endpoints() {
        // The emulator's own convention, as a developer would set it.
        platform::CloudSettings s;
        s.project_id = "demo-velquor";
        const std::string host = emulator->url().substr(std::string("http://").size());
        // A null for every other name reads as an unset variable, so settings in the environment
        // of whoever runs the test are not picked up through this lookup.
        s.apply_environment([&](const char* name) { return std::string(name) == "FIREBASE_AUTH_EMULATOR_HOST" ? host.c_str() : nullptr; },
                            nullptr);
        return platform::CloudEndpoints::from(s);
    }
};

TEST_F(AuthEmulatorTest, TheWholeAccountFlowWorksAgainstFirebasesEmulator) {
    TempDir shared;
    const std::string email = "ivy." + std::to_string(::getpid()) + "@example.com";
    std::string uid;
    {
        CloudClients c(endpoints(), shared.path());
        auto up = c.await<SignInRecord>([&](auto done) { c.accounts->sign_up(email, "secret123", done); });
        ASSERT_TRUE(up.ok()) << up.error().code << " " << up.error().message;
        uid = up.value().local_id;

        auto again = c.await<SignInRecord>([&](auto done) { c.accounts->sign_up(email, "secret123", done); });
        EXPECT_EQ(again.ok() ? "" : again.error().message, "EMAIL_EXISTS");

        auto sent = c.await<Acknowledged>([&](auto done) { c.accounts->send_verification_email(done); });
        ASSERT_TRUE(sent.ok()) << sent.error().message;
        // Looked up between sending the mail and applying its code, which shows that the sending
        // alone does not verify the address.
        auto before = c.await<AccountUserData>([&](auto done) { c.accounts->lookup(done); });
        ASSERT_TRUE(before.ok());
        EXPECT_FALSE(before.value().email_verified);

        auto code = emulator->oob_code(email, "VERIFY_EMAIL");
        ASSERT_TRUE(code);
        // Applied outside the client, with just the mailed code, so the client has to ask again to
        // see the change.
        auto applied = plain_request("POST", emulator->url() + "/identitytoolkit.googleapis.com/v1/accounts:update?key=k",
                                     platform::Json{{"oobCode", *code}}.dump(), {{"Content-Type", "application/json"}});
        ASSERT_EQ(applied.status, 200) << applied.body;
        auto after = c.await<AccountUserData>([&](auto done) { c.accounts->lookup(done); });
        ASSERT_TRUE(after.ok());
        EXPECT_TRUE(after.value().email_verified);

        auto wrong = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in(email, "wrong-pass1", done); });
        ASSERT_FALSE(wrong.ok());
        EXPECT_EQ(wrong.error().code, 400);
        EXPECT_EQ(wrong.error().message, "INVALID_LOGIN_CREDENTIALS");

        auto in = c.await<SignInRecord>([&](auto done) { c.accounts->sign_in(email, "secret123", done); });
        ASSERT_TRUE(in.ok()) << in.error().message;
        EXPECT_EQ(in.value().local_id, uid);

        // Called outright although the sign-in is new, so the token exchange is tried without
        // waiting for expiry. The account id must survive it.
        auto refreshed = c.await<SignInRecord>([&](auto done) { c.accounts->refresh(done); });
        ASSERT_TRUE(refreshed.ok()) << refreshed.error().message;
        EXPECT_EQ(refreshed.value().local_id, uid);

        auto reset = c.await<Acknowledged>([&](auto done) { c.accounts->send_password_reset(email, done); });
        EXPECT_TRUE(reset.ok()) << reset.error().message;
        EXPECT_TRUE(emulator->oob_code(email, "PASSWORD_RESET"));
        // Saved as the last step, after the refresh, so the file carries the sign-in as that
        // exchange left it.
        ASSERT_TRUE(c.accounts->save());
    }
    CloudClients later(endpoints(), shared.path());
    // This client shares nothing with the first but the folder, so a success means that the
    // emulator accepted the saved sign-in without the password.
    auto again = later.await<SignInRecord>([&](auto done) { later.accounts->sign_in_from_saved(done); });
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again.value().local_id, uid);
    EXPECT_EQ(again.value().email, email);

    auto bad = later.await<SignInRecord>([&](auto done) { later.accounts->sign_up("not-an-address", "secret123", done); });
    EXPECT_EQ(bad.ok() ? "" : bad.error().message, "INVALID_EMAIL");
}

}  // namespace
