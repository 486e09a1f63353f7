// Start-up, every switch of the root screen, the one back handler, quitting and the rebuild.
#include "engine/NodeRef.h"
#include "engine/NodePath.h"
#include "game/accounts/DailyChallenge.h"
#include "game/market/BaseCity.h"
#include "game/run/Global.h"
#include "game/shell/Main.h"
#include "shell_support.h"

using platform::Json;
using testing_support::ShellFixture;

// Follows three things that change separately: which screen is visible, the current scene name and
// the handler bound to back. They need not agree: the login and feedback pages come to the front
// while the scene stays StartMenu.
class ShellFlow : public ShellFixture {};

TEST_F(ShellFlow, WithoutASavedSignInTheLoginScreenIsShown) {
    start(1);
    EXPECT_EQ(game().tree().root()->name(), "Main");
    EXPECT_TRUE(shown("Login"));
    EXPECT_FALSE(shown("StartMenu"));
    EXPECT_FALSE(shown("Main/PanelLoading"));
    EXPECT_FALSE(shown("BaseCity"));
    EXPECT_EQ(scene(), "StartMenu");
    EXPECT_EQ(back_binding(), "Main/StartMenu._go_back");
    EXPECT_EQ(state()["connection_monitor"], "checking");
    // The login screen binds nothing, so back is the start menu's; with the menu hidden its quit
    // confirmation could not be seen, so nothing opens and the login screen still takes input.
    ok({{"cmd", "back"}});
    EXPECT_EQ(game().tree().top_modal(), nullptr);
    EXPECT_FALSE(tree("ButtonSkipLogin")["disabled"].get<bool>());
    press("ButtonSkipLogin");
    EXPECT_TRUE(shown("StartMenu"));
}

// The sign-in file is written before the start because its presence decides which screen start-up
// chooses.
TEST_F(ShellFlow, WithASavedSignInTheStartMenuWaitsUnderTheLoadingPanel) {
    write_auth_file();
    start(2);
    EXPECT_TRUE(shown("StartMenu"));
    EXPECT_TRUE(shown("Main/PanelLoading"));
    EXPECT_FALSE(shown("Login"));
    // The automatic sign-in is not called directly. Its node and function name are stored with the
    // front end for the connection check to call once a probe succeeds.
    EXPECT_EQ(front().connection_node(), game().tree().root());
    EXPECT_EQ(front().connection_function(), "_auto_login");
    // Offline no probe succeeds: the automatic sign-in never runs and the panel stays.
    ok({{"cmd", "wait"}, {"seconds", 10}});
    EXPECT_TRUE(shown("Main/PanelLoading"));
    EXPECT_EQ(state()["connection_monitor"], "checking");
    // Being offline must not cost the player the saved sign-in, so the file outlives the failed
    // probes.
    EXPECT_TRUE(std::filesystem::exists(data_dir / "user.auth"));
}

// The page reads no tree through the driver (which builds every part first): the start menu shows the
// streak kept on the device once it is in front, whether at start (a saved sign-in) or after the login.
TEST_F(ShellFlow, TheStartMenuShowsTheKeptStreakOnceInFront) {
    for (const bool saved_sign_in : {false, true}) {
        SCOPED_TRACE(saved_sign_in ? "saved sign-in" : "login screen first");
        // The driver is released before its directory is deleted, so no running game is left using
        // the removed files.
        if (!data_dir.empty()) {  // a device of its own for each case
            driver.reset();
            std::filesystem::remove_all(data_dir);
            data_dir.clear();
        }
        if (saved_sign_in) write_auth_file();
        start(3);
        // The first start provides the data directory and the game's own idea of today. The second
        // start then finds the streak file in place, dated so that the streak is current.
        const std::string today = game().daily().today();
        std::ofstream(data_dir / game::DailyChallenge::STREAK_FILE) << "{\"last\":\"" << today << "\",\"streak\":3}";
        start(3);
        engine::Node& root = *game().tree().root();
        if (!saved_sign_in) {
            // Nodes are resolved directly here, since asking the driver for them would build the
            // parts whose late building is being tested.
            auto* skip = dynamic_cast<engine::BaseButton*>(engine::resolve_path(root, "Login/Buttons/ButtonSkipLogin"));
            ASSERT_NE(skip, nullptr);
            event([&] { skip->tap(); });
        }
        auto* streak = dynamic_cast<engine::Label*>(engine::resolve_path(root, "StartMenu/DailyPanel/DailyStreak"));
        ASSERT_NE(streak, nullptr);
        EXPECT_TRUE(streak->is_visible_in_tree());
        EXPECT_EQ(streak->text(), "3-day streak");
    }
}

// Skipping the login stops the connection check and raises a notice. Closing the notice must leave
// back bound to the start menu.
TEST_F(ShellFlow, SkipLoginLeavesForTheStartMenuWithTheNotice) {
    start(3);
    press("ButtonSkipLogin");
    EXPECT_FALSE(shown("Login"));
    EXPECT_TRUE(shown("StartMenu"));
    EXPECT_TRUE(shown("NoticePopup"));
    EXPECT_EQ(state()["connection_monitor"], "idle");
    press("NoticePopup/CloseButton");
    EXPECT_FALSE(shown("NoticePopup"));
    EXPECT_EQ(back_binding(), "Main/StartMenu._go_back");
}

// The table is one continuous walk, so each row starts on the screen the row before it left in
// front, and rows cannot be reordered or removed on their own.
TEST_F(ShellFlow, EverySwitchSetsTheScreenInFrontAndItsBackBinding) {
    start(4);
    press("ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    struct Step {
        const char* press;
        const char* front;    // the one screen shown afterwards
        const char* scene;    // current_scene afterwards
        const char* binding;  // back binding afterwards
    };
    const Step steps[] = {
        {"StartRunButton", "BaseCity", "BaseCity", "Main/BaseCity._go_back"},
        {"ButtonBar/ButtonMenu", "StartMenu", "StartMenu", "Main/StartMenu._go_back"},
        {"LeaderboardsButton", "LeaderBoardMenu", "LeaderBoardMenu", "Main/LeaderBoardMenu._on_BackButton_pressed"},
        {"LeaderBoardMenu/ButtonRow/BackButton", "StartMenu", "StartMenu", "Main/StartMenu._go_back"},
        {"OptionsButton", "Info", "Info", "Main/Info._on_InfoBackButton_pressed"},
        {"InfoBackButton", "StartMenu", "StartMenu", "Main/StartMenu._go_back"},
        {"StartMenu/MenuButtons/Button", "FeedbackPage", "StartMenu", "Main/FeedbackPage._on_ButtonBack_pressed"},
        {"FeedbackPage/ButtonBack", "StartMenu", "StartMenu", "Main/StartMenu._go_back"},
        {"LinkButton_Login", "Login", "StartMenu", "Main/StartMenu._go_back"},
        {"ButtonSkipLogin", "StartMenu", "StartMenu", "Main/StartMenu._go_back"},
    };
    const char* screens[] = {"StartMenu", "BaseCity", "LeaderBoardMenu", "Info", "Login", "FeedbackPage"};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.press);
        if (shown("NoticePopup")) press("NoticePopup/CloseButton");
        press(step.press);
        // All six screens are checked at every step, so a screen left visible behind the new one
        // fails as surely as one that never appeared.
        for (const char* s : screens) EXPECT_EQ(shown(std::string("Main/") + s), std::string(s) == step.front) << s;
        EXPECT_EQ(scene(), step.scene);
        EXPECT_EQ(back_binding(), step.binding);
    }
}

// Back holds a single binding that each new one replaces. The leaderboard's own handler is in
// place first and must not run after the city binds itself.
TEST_F(ShellFlow, BackReachesOnlyTheLastBoundHandler) {
    start(5);
    press("ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    press("LeaderboardsButton");
    // Two bindings in a row: only the second runs, and only once.
    event([&] {
        node<game::BaseCity>("BaseCity").connect_back_button();
        node<game::BaseCity>("BaseCity").connect_back_button();
    });
    int menus = 0;
    // Counts how often the city asks for the menu. A count of 2 would mean that bindings pile up
    // instead of replacing each other.
    node<game::BaseCity>("BaseCity").show_menu.connect([&] { ++menus; });
    ok({{"cmd", "back"}});
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(shown("StartMenu"));
}

// Leaving for the menu keeps the run, so the start button reads Continue and returns to day 2.
// Restart is the button that goes back to day 1.
TEST_F(ShellFlow, RunSurvivesTheMenuAndRestartResetsIt) {
    start(6);
    press("ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    press("StartRunButton");
    EXPECT_EQ(text("StartRunButton"), "Continue");
    // The city is in front at this point, so the button's own visible flag is read; asking whether
    // it is shown would also depend on the hidden menu around it.
    EXPECT_TRUE(tree("RestartButton")["visible"].get<bool>());
    press("ButtonBar/ButtonTravel");
    press("TravelPopup/TravelGrid/TravelButton1");
    clear_day_popups();
    ok({{"cmd", "back"}});  // the city's back shows the menu; the run goes on
    EXPECT_TRUE(shown("StartMenu"));
    press("StartRunButton");
    EXPECT_EQ(state()["current_day"], 2);
    press("ButtonBar/ButtonMenu");
    press("RestartButton");
    EXPECT_TRUE(shown("BaseCity"));
    EXPECT_EQ(state()["current_day"], 1);
    EXPECT_EQ(text("CurrentDay"), "1");
}

TEST_F(ShellFlow, QuitConfirmationOpensOnBackAndYesEndsTheApp) {
    start(7);
    press("ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("PopupQuitGame"));
    EXPECT_TRUE(shown("StartMenu/FadePanel"));
    // A second back neither closes the question nor quits. It takes one of the two buttons to
    // answer it.
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("PopupQuitGame"));
    press("QuitButtonNo");
    EXPECT_FALSE(shown("PopupQuitGame"));
    EXPECT_FALSE(shown("StartMenu/FadePanel"));
    EXPECT_EQ(back_binding(), "Main/StartMenu._go_back");
    ok({{"cmd", "back"}});
    press("QuitButtonYes");
    EXPECT_TRUE(game().quit_requested());
    EXPECT_TRUE(driver->finished());
}

// Calling quit directly passes by the confirmation, which belongs to the start menu's back action.
TEST_F(ShellFlow, QuitRequestEndsTheAppAtOnce) {
    start(8);
    game().quit();
    EXPECT_TRUE(game().quit_requested());
}

// Creating an account destroys and rebuilds the screens and removes the saved sign-in, while the
// services holding the run live on. Day 2 and 12,345 in cash must therefore reappear on screens
// that never saw them change.
TEST_F(ShellFlow, RestartRebuildsTheScreensAndKeepsTheServices) {
    write_auth_file();
    start(9);
    press("StartRunButton");
    press("ButtonBar/ButtonTravel");
    press("TravelPopup/TravelGrid/TravelButton1");
    clear_day_popups();
    event([&] { arrange().cash = 12345; });
    // A node reference can be asked whether its node still exists, where a plain pointer to the
    // old city would dangle after the rebuild.
    engine::NodeRef<game::BaseCity> old_city(&node<game::BaseCity>("BaseCity"));
    press("ButtonBar/ButtonMenu");
    press("LeaderboardsButton");
    press("ButtonLBCreate");
    press("PopupCreateAccount/CreateButtons/ButtonYes");

    EXPECT_FALSE(old_city.alive());
    EXPECT_FALSE(std::filesystem::exists(data_dir / "user.auth"));
    EXPECT_TRUE(shown("Login"));
    EXPECT_EQ(state()["current_day"], 2);
    EXPECT_EQ(text("BaseCity/TopBar/MoneyRow/CashAmount"), "12,345");
    EXPECT_EQ(text("CurrentDay"), "2");
    // The front end keeps its own pointer to the city, which has to be set to the new one or later
    // calls would reach a destroyed screen.
    EXPECT_EQ(front().city(), &node<game::BaseCity>("BaseCity"));
    // The rebuilt start menu's binding replaced the destroyed screen's.
    EXPECT_EQ(back_binding(), "Main/StartMenu._go_back");
    press("ButtonSkipLogin");
    press("NoticePopup/CloseButton");
    // Proves the binding by using it: back has to open the question on the new menu.
    ok({{"cmd", "back"}});
    EXPECT_TRUE(shown("PopupQuitGame"));
}
