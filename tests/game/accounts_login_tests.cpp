// The login screen offline: its views, field rules and what its buttons do when no answer can come.
#include <algorithm>
#include <optional>

#include "game/BuildSettings.h"
#include "game/accounts/Login.h"
#include "game/accounts/PlayerData.h"
#include "shell_support.h"

using platform::Json;
using testing_support::ShellFixture;

// Drives the login screen through the headless driver's commands and reads back what the player
// would see: which controls are shown, their texts, ticks and dimmed state. Each test starts from
// a newly opened game, with log lines from the start already taken out of the way. The tests move
// between the sign-in, sign-up and reset views, and wait out game time where a request has to fail
// or a timer has to run down.
class LoginScreen : public ShellFixture {
protected:
    // The base sets up first, since start needs what it prepares. Reading the log here empties it,
    // so a later read returns only what the test itself caused.
    void SetUp() override {
        ShellFixture::SetUp();
        start(61);
        log();
    }
    // A refused command fails the test through ok, but the test runs on.
    void type(const std::string& field, const std::string& text) { ok({{"cmd", "type"}, {"path", field}, {"text", text}}); }
    bool checked(const std::string& box) { return tree(box)["checked"].get<bool>(); }
    // The driver reports the dimmed state, so it is turned round here.
    bool create_enabled() { return !tree("ButtonCreate")["disabled"].get<bool>(); }
    std::string errors() { return text("LabelAuthErrors"); }
};

TEST_F(LoginScreen, OpensOnTheSignInView) {
    for (const char* c : {"EmailLineEdit", "PasswordLineEdit", "ButtonLogin", "ButtonSignup", "ButtonSkipLogin", "LBResendForgotPassword"})
        EXPECT_TRUE(shown(c)) << c;
    // Hidden is not the same as absent: shown goes through ok, so a path the driver cannot answer
    // for fails the test instead of passing as hidden.
    for (const char* c :
         {"UserNameLineEdit", "ConfirmPasswordLineEdit", "PWRequirementVBox", "ButtonCreate", "ButtonBack", "ButtonVirified",
          "ButtonResetEmail", "LBResendVerification", "LB_Privacy", "LabelEmailMessage", "Login/PanelLoading"})
        EXPECT_FALSE(shown(c)) << c;
    // One label serves two views, and its text tells which one is open: the reset view changes it
    // to "Send reset link".
    EXPECT_EQ(text("LBResendForgotPassword"), "Forgot Password");
}

TEST_F(LoginScreen, PasswordRulesTickTheirBoxes) {
    press("ButtonSignup");
    struct Case {
        const char* password;
        const char* confirm;
        bool length, characters, match;
    };
    // The length limit lies between the first two rows: 7 characters fail and 8 pass. In the last
    // row both texts have letters and digits, so only the difference in case keeps the match box
    // clear.
    const Case cases[] = {
        {"abc1234", "abc1234", false, true, true},  // 7 characters are not enough
        {"abcd1234", "abcd1234", true, true, true},
        {"abcdefgh", "abcdefgh", true, false, true},  // letters only
        {"12345678", "12345678", true, false, true},  // digits only
        {"", "", false, false, false},                // empty never matches
        {"ABCD1234", "abcd1234", true, true, false},
    };
    // The screen is not reopened between rows, so boxes must also lose their ticks: "abcdefgh"
    // follows "abcd1234" and has to clear the characters box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        type("PasswordLineEdit", c.password);
        type("ConfirmPasswordLineEdit", c.confirm);
        EXPECT_EQ(checked("CheckBoxPWLength"), c.length);
        EXPECT_EQ(checked("CheckBoxPWCharacters"), c.characters);
        EXPECT_EQ(checked("CheckBoxPWMatch"), c.match);
    }
    // The confirmation typed first is matched by the password field's own rule.
    type("PasswordLineEdit", "");
    type("ConfirmPasswordLineEdit", "late1234");
    // An empty password against "late1234" is no match, so the tick two lines on can only come
    // from typing the password.
    EXPECT_FALSE(checked("CheckBoxPWMatch"));
    type("PasswordLineEdit", "late1234");
    EXPECT_TRUE(checked("CheckBoxPWMatch"));
    // Uses run, because a refusal is the wanted result here. The default of true makes an answer
    // without an "ok" field fail the check.
    EXPECT_FALSE(run({{"cmd", "toggle"}, {"path", "CheckBoxPWMatch"}}).value("ok", true));  // the player cannot tick them
}

// The passwords are made valid first, so the name is the only obstacle left. At the end the name
// is valid and a password rule is the obstacle.
TEST_F(LoginScreen, CreateNeedsAValidNameAndEveryPasswordRule) {
    press("ButtonSignup");
    type("PasswordLineEdit", "hustle42");
    type("ConfirmPasswordLineEdit", "hustle42");
    // A dimmed Create says which rule stands in the way.
    auto why = [&] { return tree("ButtonCreate").value("why", std::string()); };
    type("UserNameLineEdit", "Al");
    EXPECT_FALSE(create_enabled());
    EXPECT_EQ(why(), "Name too short");
    // A name that is long enough but holds a space and an exclamation mark gets another reason
    // than a short one, and the error label complains too.
    type("UserNameLineEdit", "Big Tony!");
    EXPECT_EQ(errors(), "Invalid Username");
    EXPECT_FALSE(create_enabled());
    EXPECT_EQ(why(), "Name not allowed");
    type("UserNameLineEdit", "BigTony");
    EXPECT_EQ(errors(), "");
    EXPECT_TRUE(create_enabled());
    // A missing reason also reads as empty, so this passes whether the field is blank or left out.
    EXPECT_EQ(why(), "");
    // One changed digit breaks the match, and Create must dim again although it was enabled a
    // moment ago.
    type("ConfirmPasswordLineEdit", "hustle43");
    EXPECT_FALSE(create_enabled());
    EXPECT_EQ(why(), "Password rules not met");
}

// Follows one sign-up from the press to the failed answer, then a sign-in that fails the same way.
// What the press wrote into the player data must be undone when the answer is a failure.
TEST_F(LoginScreen, WithNoNetworkASignUpFailsBackToItsViewAndLeavesNoProfileBehind) {
    // The monitor's own reaction to the missing network is another test's: here only the answers count.
    event([&] { game().connection().stop_check(); });
    press("ButtonSignup");
    type("EmailLineEdit", "tony@velquor.example");
    type("UserNameLineEdit", "BigTony");
    type("PasswordLineEdit", "hustle42");
    type("ConfirmPasswordLineEdit", "hustle42");
    // Taken before the press, because Create puts the typed name into the player data at once. The
    // copy is what the failure has to restore.
    const Json profile = state()["player_data"];
    press("ButtonCreate");
    // No time has been waited out yet, so these checks see the state between the request and its
    // answer.
    EXPECT_EQ(state()["create_data"], true);
    EXPECT_EQ(state()["player_data"]["player_name"], "BigTony");
    EXPECT_TRUE(shown("LBResendVerification"));
    EXPECT_FALSE(shown("ButtonCreate")) << "waiting for the answer";
    ok({{"cmd", "wait"}, {"seconds", 5}});  // the tries of a request that never connects
    // The answer is the service's failure: code 0 (no answer) and the client's reason.
    EXPECT_EQ(errors(), "0 CANT_CONNECT");
    // The reason on the label must also reach the log, there with an "error code: " prefix.
    auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error code: 0 CANT_CONNECT"), lines.end());
    EXPECT_EQ(state()["create_data"], false) << "a failed sign-up leaves nothing to create";
    EXPECT_EQ(state()["player_data"], profile);
    EXPECT_TRUE(shown("ButtonCreate")) << "back on the sign-up view";
    // The typed address survives the failure, so the player can try again without entering it
    // anew.
    EXPECT_EQ(text("EmailLineEdit"), "tony@velquor.example");

    press("Login/Buttons/ButtonBack");
    // Signing in shows its wait differently from signing up: a loading panel covers it and the
    // button is dimmed until the answer comes. Both must be undone on failure, or the player would
    // be stuck.
    press("ButtonLogin");
    EXPECT_TRUE(shown("Login/PanelLoading"));
    EXPECT_TRUE(tree("ButtonLogin")["disabled"].get<bool>());
    ok({{"cmd", "wait"}, {"seconds", 5}});
    EXPECT_FALSE(shown("Login/PanelLoading"));
    EXPECT_FALSE(tree("ButtonLogin")["disabled"].get<bool>());
    EXPECT_TRUE(shown("LBResendForgotPassword"));
    // An empty UID means that nobody was signed in by the failed attempt.
    EXPECT_TRUE(state()["player_UID"].get<std::string>().empty());
}

TEST_F(LoginScreen, SignUpAndBackSwapTheViews) {
    press("ButtonSignup");
    for (const char* c : {"UserNameLineEdit", "ConfirmPasswordLineEdit", "PWRequirementVBox", "ButtonCreate", "ButtonBack"})
        EXPECT_TRUE(shown(c)) << c;
    // The policy link only with an address in this build (PageLinks has both cases).
    EXPECT_EQ(shown("LB_Privacy"), !game::Links::from_build().privacy_policy.empty());
    for (const char* c : {"ButtonLogin", "ButtonSignup", "ButtonSkipLogin"}) EXPECT_FALSE(shown(c)) << c;
    // The email field belongs to both views, so it must stay while the fields around it change.
    EXPECT_TRUE(shown("EmailLineEdit"));
    press("Login/Buttons/ButtonBack");
    // The policy link is in this list without a condition: after Back it is hidden whether or not
    // the build has an address for it.
    for (const char* c : {"UserNameLineEdit", "ConfirmPasswordLineEdit", "PWRequirementVBox", "ButtonCreate", "ButtonBack", "LB_Privacy"})
        EXPECT_FALSE(shown(c)) << c;
    for (const char* c : {"ButtonLogin", "ButtonSignup", "ButtonSkipLogin"}) EXPECT_TRUE(shown(c)) << c;
}

TEST_F(LoginScreen, ResetViewAsksForAnAddress) {
    // Typed beforehand so that the empty field checked below proves that opening the reset view
    // clears it.
    type("EmailLineEdit", "typed@velquor.example");
    press("LBResendForgotPassword");
    EXPECT_EQ(text("LBResendForgotPassword"), "Send reset link");
    EXPECT_EQ(text("EmailLabel"), "Account Email");
    EXPECT_EQ(text("EmailLineEdit"), "");
    EXPECT_TRUE(shown("ButtonResetEmail"));
    EXPECT_FALSE(shown("PasswordLineEdit"));
    EXPECT_FALSE(shown("ButtonLogin"));
    // Sent with the field empty: the complaint appears and the view stays open for another try.
    press("ButtonResetEmail");
    EXPECT_EQ(errors(), "Invalid email");
    EXPECT_TRUE(shown("ButtonResetEmail"));
    // Typing a valid address clears the complaint by itself, before anything is sent.
    type("EmailLineEdit", "me@velquor.example");
    EXPECT_EQ(errors(), "");
    // Empties the log, because the last check compares it as a whole and allows one line only.
    log();
    // The message and the return to the sign-in view come with the press, without waiting for the
    // mail request to finish.
    press("ButtonResetEmail");
    EXPECT_EQ(errors(), "Check your email for reset password link");
    EXPECT_FALSE(shown("ButtonResetEmail"));
    // The label is hidden after sending, yet its text must already be back to the sign-in wording
    // for when it shows again.
    EXPECT_FALSE(shown("LBResendForgotPassword"));
    EXPECT_EQ(text("LBResendForgotPassword"), "Forgot Password");
    EXPECT_EQ(text("EmailLabel"), "Account Email");
    EXPECT_TRUE(shown("PasswordLineEdit"));
    EXPECT_TRUE(shown("ButtonLogin"));
    EXPECT_EQ(text("EmailLineEdit"), "");
    // Offline the mail cannot go: the console says so, the player's screen stays as the steps left it.
    ok({{"cmd", "wait"}, {"seconds", 5}});
    EXPECT_EQ(log(), std::vector<std::string>{"Password reset email not sent: 0 CANT_CONNECT"});
}

TEST_F(LoginScreen, TheConnectionTimerReenablesTheButtons) {
    // Sets up by hand the state of a sign-in that is still waiting: button dimmed, timer running.
    // No request is involved, so only the timer can enable the button again.
    event([&] {
        node<engine::Button>("Login/Buttons/ButtonLogin").set_disabled(true);
        node<engine::Timer>("Login/ConnectionTimer").start();
    });
    ok({{"cmd", "wait"}, {"seconds", 10}});
    EXPECT_EQ(errors(), "Check you internet connection");
    EXPECT_FALSE(tree("ButtonLogin")["disabled"].get<bool>());
}

TEST_F(LoginScreen, PlayerLoggedInRaisesLoggedIn) {
    int raised = 0;
    auto& login = node<game::Login>("Login");
    login.logged_in.connect([&] { ++raised; });
    // Calls the listeners the way the rest of the game would, through the "login" group, so this
    // also proves that the screen is a member of it.
    event([&] { game().tree().call_group<game::LoginListener>("login", [](game::LoginListener& l) { l.player_logged_in(); }); });
    EXPECT_EQ(raised, 1);
}

TEST_F(LoginScreen, EveryViewHasAWayBackAndKeepsItsComplaints) {
    // Read from the untouched sign-in view, so the cases compare with the real caption and not
    // with a copy of it.
    const std::string email_caption = text("EmailLabel");
    const std::vector<const char*> sign_in_view = {"EmailLineEdit", "PasswordLineEdit", "ButtonLogin", "ButtonSignup", "ButtonSkipLogin"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> steps;  // a press, or a field and its text
        std::vector<const char*> shown, hidden;
        std::string errors;
        // Left empty where a case says nothing about Create. The check below asks whether a value
        // is present, so an expected false is still tested.
        std::optional<bool> create = std::nullopt;
    };
    // The first two cases differ in what is typed last: a matching confirmation must leave the
    // name's complaint standing, while a corrected name must remove it. The third provokes the
    // reset view's complaint with an empty address and expects Back to clear it.
    const Case cases[] = {
        {"passwords that match do not hide a bad name",
         {{"ButtonSignup", ""},
          {"UserNameLineEdit", "Big Tony!"},
          {"PasswordLineEdit", "hustle42"},
          {"ConfirmPasswordLineEdit", "hustle42"}},
         {"ButtonCreate"},
         {},
         "Invalid Username",
         false},
        {"a mended name clears it",
         {{"ButtonSignup", ""},
          {"PasswordLineEdit", "hustle42"},
          {"UserNameLineEdit", "Big Tony!"},
          {"ConfirmPasswordLineEdit", "hustle42"},
          {"UserNameLineEdit", "BigTony"}},
         {"ButtonCreate"},
         {},
         "",
         true},
        {"the reset view leads back to signing in",
         {{"LBResendForgotPassword", ""}, {"ButtonResetEmail", ""}, {"Login/Buttons/ButtonBack", ""}},
         sign_in_view,
         {"ButtonResetEmail", "Login/Buttons/ButtonBack"},
         ""},
        {"the reset view from the sign-up view holds no sign-up fields",
         {{"ButtonSignup", ""}, {"LBResendForgotPassword", ""}},
         {"EmailLineEdit", "ButtonResetEmail", "Login/Buttons/ButtonBack", "LBResendForgotPassword"},
         {"UserNameLineEdit", "ConfirmPasswordLineEdit", "PWRequirementVBox", "ButtonCreate", "LB_Privacy", "PasswordLineEdit"},
         ""},
        {"and Back from there signs in again",
         {{"ButtonSignup", ""}, {"LBResendForgotPassword", ""}, {"Login/Buttons/ButtonBack", ""}},
         sign_in_view,
         {"UserNameLineEdit", "ConfirmPasswordLineEdit", "ButtonCreate", "ButtonResetEmail"},
         ""},
    };
    // Each case opens a new game with the next seed, 62 to 66 for the five cases, so no view or
    // text carries over.
    uint64_t seed = 62;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.reset();
        start(seed++);
        for (const auto& [path, typed] : c.steps) {
            // The path decides between typing and pressing, not the empty text, so a step could
            // also type an empty string into a field.
            if (path.find("LineEdit") != std::string::npos)
                type(path, typed);
            else
                press(path);
        }
        for (const char* s : c.shown) EXPECT_TRUE(shown(s)) << s;
        for (const char* h : c.hidden) EXPECT_FALSE(shown(h)) << h;
        EXPECT_EQ(errors(), c.errors);
        if (c.create) {
            EXPECT_EQ(create_enabled(), *c.create);
        }
        // The string_view makes find compare the characters; two plain char pointers would be
        // compared by address. Only cases that end on the sign-in view get the label checks, here
        // the third and the fifth.
        if (std::find(c.shown.begin(), c.shown.end(), std::string_view("ButtonLogin")) != c.shown.end()) {
            EXPECT_EQ(text("EmailLabel"), email_caption);
            EXPECT_EQ(text("LBResendForgotPassword"), "Forgot Password");
        }
    }
}
