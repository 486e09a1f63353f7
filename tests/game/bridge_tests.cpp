// The phone's sign-in bridge through the driver's stand-in for the Android plugin: the messages it
// handles, the operations it asks for, and what a Google sign-in does to the profile.
#include "GameFixture.h"

using platform::Json;
using testing_support::GameFixture;

namespace {

// Runs the game inside the headless driver with the Android plugin switched on. A test plays the
// plugin's side with message() and reads what the game asked of the plugin with calls(). A Google
// sign-in first asks whether a profile document exists; the answer leads either to a new document
// being written or to the stored one being loaded and merged. Both calls() and log() return what
// has gathered since they were last read, so the tests also call them just to drop earlier
// entries.
class Bridge : public GameFixture {
protected:
    void SetUp() override {
        start_in_city = false;
        data_dir = testing_support::fresh_dir("bridge");
        auto loaded = game::load_embedded_content();
        // A failed ASSERT returns from SetUp before the driver is built, and GoogleTest then skips
        // the test body, so no test runs with an empty driver pointer.
        ASSERT_TRUE(loaded.content);
        headless::Options o;
        o.seed = 3;
        o.data_dir = data_dir;
        o.offline = true;
        o.android_plugin = true;
        o.read_environment = false;
        // The content is moved into the driver, so loaded must not be read after this.
        driver = std::make_unique<headless::Driver>(o, std::move(*loaded.content));
    }
    Json calls() { return ok({{"cmd", "plugin_calls"}})["calls"]; }
    void message(const std::string& from, const std::string& key, const Json& data, const std::string& tag = "Firebase") {
        ok({{"cmd", "plugin"}, {"tag", tag}, {"from", from}, {"key", key}, {"data", data}});
    }
};

TEST_F(Bridge, StartsWithTheScreensOnAndroid) {
    auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Running on Android"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Firebase initialized!"), lines.end());
    EXPECT_EQ(calls(), Json::array({{{"op", "init"}}}));
}

TEST_F(Bridge, AGoogleSignInWithNoProfileCreatesOneWithTheGoogleName) {
    calls();
    log();
    ok({{"cmd", "plugin"}, {"google_user", R"({"uid":"g-1","name":"Ann"})"}});
    message("Authentication", "Google", true);
    EXPECT_EQ(state()["player_UID"], "g-1");
    EXPECT_EQ(state()["player_data"]["player_name"], "Ann");
    EXPECT_EQ(calls(), Json::array({{{"op", "check_document"}, {"collection", "player_profiles"}, {"document", "g-1"}}}));

    // The answer false means there is no document for this uid, which makes the game write the
    // whole record it already holds.
    message("Firestore", "checkForDocument", false);
    Json created = calls();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["op"], "set_document");
    EXPECT_EQ(created[0]["document"], "g-1");
    EXPECT_EQ(created[0]["data"]["player_name"], "Ann");
    EXPECT_EQ(created[0]["data"]["player_title"], "Affiliate");
    // This counts the fields of the whole written record, so adding or removing a stored profile
    // field changes the number.
    EXPECT_EQ(created[0]["data"].size(), 42u);
    message("Firestore", "SetDocument", "ok");
    EXPECT_EQ(log(), (std::vector<std::string>{"Firebase received message from Authentication Google", "Player UID g-1",
                                               "Firebase received message from Firestore checkForDocument", "Document found: false",
                                               "Firebase received message from Firestore SetDocument", "Player Profile created: ok"}));
}

TEST_F(Bridge, AFoundProfileIsLoadedAndMergedIntoTheRecord) {
    ok({{"cmd", "plugin"}, {"google_user", R"({"uid":"g-2","name":"Bo"})"}});
    message("Authentication", "Google", true);
    // Drops the start-up and document check operations, so the comparison below sees the load
    // alone.
    calls();
    message("Firestore", "checkForDocument", true);
    EXPECT_EQ(
        calls(),
        Json::array({{{"op", "load_document"}, {"collection", "player_profiles"}, {"document", "g-2"}, {"callback_id", "PlayerProfile"}}}));
    // The loaded document comes back under the callback_id of the request, as JSON text and not as
    // a parsed object. Fields the record knows are taken over; an unknown one is dropped.
    message("Firestore", "PlayerProfile", R"({"player_name":"Bo the Great","highest_score":420,"from_a_later_version":1})");
    EXPECT_EQ(state()["player_data"]["player_name"], "Bo the Great");
    EXPECT_EQ(state()["player_data"]["highest_score"], 420);
    EXPECT_FALSE(state()["player_data"].contains("from_a_later_version"));
    EXPECT_EQ(state()["profile_loaded"], true);
}

TEST_F(Bridge, AStoredValueOfAnotherKindLeavesItsFieldAsItWas) {
    ok({{"cmd", "plugin"}, {"google_user", R"({"uid":"g-4","name":"Di"})"}});
    message("Authentication", "Google", true);
    // The profile is sent without the document check being answered first, so the merge does not
    // depend on that step.
    message("Firestore", "PlayerProfile",
            R"({"highest_score":"lots","won_big_ball":1,"player_title":7,"icon_index":3.0,"runs_completed":18446744073709551615,)"
            R"("cities_traveled":["Port",2],"times_reset":-4})");
    const Json p = state()["player_data"];
    EXPECT_EQ(p["highest_score"], 0);
    // The number 1 is not taken for true: a flag accepts only a boolean.
    EXPECT_EQ(p["won_big_ball"], false);
    EXPECT_EQ(p["player_title"], "Affiliate");
    // A real with a whole value is accepted for a whole field. Json compares 3 and 3.0 as equal,
    // so this does not tell which of the two is stored.
    EXPECT_EQ(p["icon_index"], 3);
    // The stored number is 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807. A
    // plain cast would have turned it into -1.
    EXPECT_EQ(p["runs_completed"], 0) << "beyond a whole number's range";
    EXPECT_EQ(p["cities_traveled"], Json::array({"Port", 2})) << "stored only: kept as it came";
    EXPECT_EQ(p["times_reset"], -4);
    // The stored document has no player_name, so the name from the sign-in stays.
    EXPECT_EQ(p["player_name"], "Di");
}

TEST_F(Bridge, MessagesItDoesNotHandleOnlyLeaveTheirConsoleLine) {
    log();
    calls();
    const Json before = state();
    message("Authentication", "Google", false);  // a failed Google sign-in
    message("Authentication", "Google", "");
    message("Authentication", "idToken", "token");
    message("AdMob", "nativeAd", nullptr);
    message("Firestore", "PlayerProfile", "");
    message("Authentication", "Google", true, "NotFirebase");
    // Comparing the whole state catches a change to any field it reports, not just to the profile.
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(calls().empty());
    // Six messages give eight lines: each leaves one, and the empty profile answer adds two of its
    // own.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "Firebase received message from Authentication Google", "Firebase received message from Authentication Google",
                         "Firebase received message from Authentication idToken", "Firebase received message from AdMob nativeAd",
                         "Firebase received message from Firestore PlayerProfile", "Collection received.", "No user profile in database.",
                         "Firebase received message from Authentication Google"}));
}

TEST_F(Bridge, TheLoginScreenOffersGoogleInItsSignInViewAndASignInThroughItReachesTheStartMenu) {
    EXPECT_TRUE(shown("Login/Buttons/ButtonGoogle"));
    press("Login/Buttons/ButtonSignup");
    EXPECT_FALSE(shown("Login/Buttons/ButtonGoogle")) << "not in the sign-up view";
    press("Login/Buttons/ButtonBack");
    ASSERT_TRUE(shown("Login/Buttons/ButtonGoogle"));

    calls();
    press("Login/Buttons/ButtonGoogle");
    EXPECT_EQ(calls(), Json::array({{{"op", "authenticate_google"}}}));
    EXPECT_TRUE(shown("Login")) << "the plugin has not answered yet";
    ok({{"cmd", "plugin"}, {"google_user", R"({"uid":"g-3","name":"Cy"})"}});
    message("Authentication", "Google", true);
    // The login screen gives way as soon as the sign-in is reported; the document check has not
    // been answered at this point.
    EXPECT_FALSE(shown("Login"));
    EXPECT_TRUE(shown("StartMenu/MenuButtons/StartRunButton"));
    EXPECT_EQ(state()["player_UID"], "g-3");
}

TEST(BridgeOffAndroid, TheDriverWithoutThePluginRefusesPluginCommands) {
    auto loaded = game::load_embedded_content();
    headless::Options o;
    o.offline = true;
    o.data_dir = testing_support::fresh_dir("bridge-off");
    headless::Driver d(o, std::move(*loaded.content));
    // The default of true makes a reply without an ok field fail the check. The lookups of shown
    // below likewise default to the opposite of what is expected.
    EXPECT_FALSE(d.handle({{"cmd", "plugin"}, {"from", "Authentication"}, {"key", "Google"}, {"data", true}}).value("ok", true));
    EXPECT_FALSE(d.handle({{"cmd", "plugin_calls"}}).value("ok", true));
    // A refused sign-in message must not have set a player.
    EXPECT_TRUE(d.handle({{"cmd", "state"}})["state"]["player_UID"].get<std::string>().empty());
    ASSERT_TRUE(d.handle({{"cmd", "tree"}, {"path", "Login/Buttons/ButtonLogin"}})["tree"].value("shown", false));
    EXPECT_FALSE(d.handle({{"cmd", "tree"}, {"path", "Login/Buttons/ButtonGoogle"}})["tree"].value("shown", true))
        << "no Google sign-in where nothing could answer it";
    std::filesystem::remove_all(o.data_dir);
}

}  // namespace
