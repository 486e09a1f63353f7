// The profile page and the title bar without an account: the name rule and its confirmation, titles,
// avatars, the two pages, and the back action.
#include <fstream>
#include "GameFixture.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/IconButton.h"
#include "game/accounts/PlayerData.h"
#include "game/accounts/UserProfile.h"

namespace {

using testing_support::GameFixture;

// Holds the tests that run with the profile page already open. They drive it through the same
// controls a player uses and compare what the page shows with the record kept by the player store.
class ProfilePage : public GameFixture {
protected:
    // The page is reached through the title bar, not by calling it directly. A failed ASSERT here
    // makes googletest skip the test body, so no test goes on against a closed page.
    void SetUp() override {
        start(11);
        press("TitleBar/ProfileButton");
        ASSERT_TRUE(shown("Main/UserProfile"));
    }
    game::PlayerData& store() { return game().player_data(); }
    std::string stored_name() { return store().record().player_name; }
    // Typing changes the field alone. The record follows later, after enter or blur has raised the
    // question and Confirm has been pressed.
    void type(const std::string& t) { ok({{"cmd", "type"}, {"path", "NameLineEdit"}, {"text", t}}); }
    std::string field() { return text("NameLineEdit"); }
};

// The title bar button is a toggle, and the connection check runs only while the page is open.
// Closing must also hand the back action to the city again, or back would go to a hidden page.
TEST_F(ProfilePage, TheProfileButtonOpensAndClosesThePageAndTheBackActionFollows) {
    EXPECT_EQ(state()["back_function"], "_on_ButtonUPBack_pressed");
    EXPECT_TRUE(game().connection().checking());
    EXPECT_EQ(field(), "VelqPlayer");
    EXPECT_EQ(text("LabelPlayerTitle"), "Affiliate");
    press("TitleBar/ProfileButton");
    EXPECT_FALSE(shown("Main/UserProfile"));
    EXPECT_FALSE(game().connection().checking());
    EXPECT_EQ(state()["back_node"], "Main/BaseCity");
    // And the back action does what its Back button does.
    press("TitleBar/ProfileButton");
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("Main/UserProfile"));
    EXPECT_EQ(state()["back_node"], "Main/BaseCity");
}

TEST_F(ProfilePage, ANameIsAskedAboutAndOnlyConfirmChangesTheRecord) {
    type("Rico_99");
    EXPECT_FALSE(shown("LabelInvalidPlayerName"));
    ok({{"cmd", "enter"}, {"path", "NameLineEdit"}});
    EXPECT_TRUE(shown("PopupChangeName"));
    EXPECT_EQ(text("LabelChangeName"), "Change name to Rico_99?");
    EXPECT_EQ(stored_name(), "VelqPlayer");
    press("ButtonCancelName");
    EXPECT_FALSE(shown("PopupChangeName"));
    // Cancel puts the stored name back in the field, so the rejected text does not linger as if it
    // were the player's name.
    EXPECT_EQ(field(), "VelqPlayer");
    EXPECT_EQ(stored_name(), "VelqPlayer");

    type("Rico_99");
    // Leaving the field raises the same question as enter does. This half of the test takes that
    // route to Confirm.
    ok({{"cmd", "blur"}, {"path", "NameLineEdit"}});
    press("ButtonConfirmName");
    EXPECT_EQ(stored_name(), "Rico_99");
    EXPECT_EQ(field(), "Rico_99");
}

// One character outside the rule, here the dot, drops the whole text and not just that character.
// The warning stays until an acceptable name is typed.
TEST_F(ProfilePage, ABrokenNameEmptiesTheFieldAndConfirmThenSetsTheEmptyName) {
    type("Rico.99");
    EXPECT_EQ(field(), "");
    EXPECT_TRUE(shown("LabelInvalidPlayerName"));
    ok({{"cmd", "blur"}, {"path", "NameLineEdit"}});
    EXPECT_EQ(text("LabelChangeName"), "Change name to ?");
    press("ButtonConfirmName");
    EXPECT_EQ(stored_name(), "");
    type("Rico");
    EXPECT_FALSE(shown("LabelInvalidPlayerName"));
}

TEST_F(ProfilePage, AnAvatarIsChosenWhenItsButtonGoesDownAndShowsAtOnceEverywhere) {
    auto& icon = node<game::IconButton>("AvatarsGrid/IconButton11");
    event([&] { icon.button_down.emit(); });  // a finger that slides off before release still chooses
    EXPECT_EQ(store().record().icon_index, 11);
    EXPECT_EQ(tree("ProfilePicture")["texture"], store().get_icon(11));
    EXPECT_EQ(tree("TitleBar/ProfileButton/ProfileIcon")["texture"], store().get_icon(11));
    press("AvatarsGrid/IconButton0");
    EXPECT_EQ(tree("TitleBar/ProfileButton/ProfileIcon")["texture"], store().get_icon(0));
    // The number in a button's name is also its icon index, so button 4 must carry icon 4.
    EXPECT_EQ(tree("AvatarsGrid/IconButton4/Icon")["texture"], store().get_icon(4));
}

TEST_F(ProfilePage, TheTwoPagesSwitchAndATitleIsTakenAtOnce) {
    EXPECT_TRUE(shown("AvatarsVBox"));
    EXPECT_FALSE(shown("TitlesScrollContainer"));
    press("TitlesButton");
    EXPECT_FALSE(shown("AvatarsVBox"));
    EXPECT_TRUE(shown("TitlesScrollContainer"));
    const std::string title = text("TitlesList/TitleButton5");
    // The title is read from the button, so the test does not depend on its wording. An empty one
    // would make the comparisons below prove nothing.
    ASSERT_FALSE(title.empty());
    press("TitlesList/TitleButton5");
    EXPECT_EQ(text("LabelPlayerTitle"), title);
    EXPECT_EQ(store().record().player_title, title);
    press("AvatarsButton");
    EXPECT_TRUE(shown("AvatarsVBox"));
    EXPECT_FALSE(shown("TitlesScrollContainer"));
}

// Leaving the page counts as refusing the question, so the typed name is dropped.
TEST_F(ProfilePage, LeavingWithAQuestionOpenAnswersItAndFreesTheScreen) {
    type("Rico_99");
    ok({{"cmd", "enter"}, {"path", "NameLineEdit"}});
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("Main/UserProfile"));
    EXPECT_EQ(stored_name(), "VelqPlayer");
    // Nothing invisible is left holding the input.
    press("ButtonTravel");
    EXPECT_TRUE(shown("TravelPopup"));
}

TEST_F(ProfilePage, SignOutAsksAndNoClosesTheQuestion) {
    press("LinkButtonSignOut");
    EXPECT_TRUE(shown("UserProfile/FadePanel"));
    EXPECT_TRUE(shown("PopupSignOut"));
    press("PopupSignOut/ButtonNo");
    EXPECT_FALSE(shown("UserProfile/FadePanel"));
    EXPECT_FALSE(shown("PopupSignOut"));
    // Yes signs out: the saved sign-in goes, the store forgets the account, the app restarts at the
    // login screen, and the run stays where it was.
    std::ofstream(data_dir / "user.auth") << "{}";
    event([&] {
        // An account's UID and name are set first. Without them the checks for a forgotten account
        // would pass even if signing out cleared nothing.
        store().set_player_UID("someone");
        store().set_player_name("Someone");
    });
    press("LinkButtonSignOut");
    const auto before = state();
    press("PopupSignOut/ButtonYes");
    ok({{"cmd", "wait"}, {"seconds", 0}});
    EXPECT_FALSE(std::filesystem::exists(data_dir / "user.auth"));
    EXPECT_TRUE(shown("Login/Buttons/ButtonLogin"));
    EXPECT_EQ(state()["player_UID"], "");
    EXPECT_EQ(stored_name(), "VelqPlayer");
    EXPECT_EQ(state()["current_day"], before["current_day"]);
}

}  // namespace
