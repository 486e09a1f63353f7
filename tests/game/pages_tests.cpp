// The info, credits, guide and feedback pages: their content checks, their entries, and the back
// action through them, driven like a player would through the headless driver.
#include <algorithm>

#include "GameFixture.h"
#include "data/Embedded.h"
#include "game/BuildSettings.h"
#include "game/accounts/CheckNConnection.h"
#include "game/shell/DebugTools.h"
#include "game/shell/Velqipedia.h"
#include "game/shell/VelqipediaEntry.h"
#include "game/shell/VelqipediaEntryMessage.h"
#include "platform/Browser.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

namespace {

using platform::Json;
using testing_support::GameFixture;

// A start menu in front, no account.
class Pages : public GameFixture {
protected:
    // start_in_city has to be set before start(), which acts on it. The closing ASSERT is fatal,
    // and a fatal failure in SetUp keeps the test body from running, so the tests may rely on the
    // start menu being in front.
    void SetUp() override {
        start_in_city = false;
        start(5);
        press("ButtonSkipLogin");
        press("NoticePopup/CloseButton");
        ASSERT_EQ(front(), "StartMenu");
    }
    // A state without the key gives an empty string, so the comparison in the test fails with a
    // readable message.
    std::string front() { return state().value("current_scene", std::string{}); }
    std::string back_to() { return state().value("back_function", std::string{}); }
    // Sends the driver's back command instead of pressing a button, so what runs is whatever
    // back_to() currently reports. Tests compare that binding first and then use it.
    void back() { ok({{"cmd", "back"}}); }
};

// Opening a page has to change both the screen in front and the function bound to back, and
// closing it has to restore both. They are checked after each step because a stale binding would
// only show at the next back.
TEST_F(Pages, CreditsCloseBackToTheInfoPageWhichThenLeavesForTheStartMenu) {
    press("OptionsButton");
    EXPECT_EQ(front(), "Info");
    EXPECT_EQ(back_to(), "_on_InfoBackButton_pressed");
    press("Info/InfoPage/Credits");
    EXPECT_TRUE(shown("Main/Info/Credits"));
    EXPECT_EQ(front(), "Credits");
    EXPECT_EQ(back_to(), "_on_CreditsCloseButton_pressed");
    back();
    EXPECT_FALSE(shown("Main/Info/Credits"));
    EXPECT_EQ(front(), "Info");
    EXPECT_EQ(back_to(), "_on_InfoBackButton_pressed");
    back();
    // The second back leaves the info page itself, which stayed open underneath while the credits
    // were closed.
    EXPECT_FALSE(shown("Main/Info"));
    EXPECT_TRUE(shown("Main/StartMenu"));
    EXPECT_EQ(front(), "StartMenu");
}

// The guide lies over another page, so it has to put back the binding it found when it closes.
// Here that is the info page's, and it is checked for both ways of closing.
TEST_F(Pages, TheGuideOpensOverTheInfoPageAndHandsTheBackActionBack) {
    press("OptionsButton");
    press("Info/InfoPage/Guide");
    EXPECT_TRUE(shown("Main/Velqipedia"));
    EXPECT_EQ(back_to(), "_on_VelqipediaBack_pressed");
    back();
    EXPECT_FALSE(shown("Main/Velqipedia"));
    EXPECT_EQ(back_to(), "_on_InfoBackButton_pressed");
    // Its own button again closes it exactly like its back control.
    press("Info/InfoPage/Guide");
    press("Info/InfoPage/Guide");
    EXPECT_FALSE(shown("Main/Velqipedia"));
    EXPECT_EQ(back_to(), "_on_InfoBackButton_pressed");
    // After the guide has been opened and closed twice, one back is still enough to leave the info
    // page, so no extra steps have piled up.
    back();
    EXPECT_EQ(front(), "StartMenu");
}

TEST_F(Pages, TheGuideOpensOverTheCityFromTheTitleBar) {
    press("StartRunButton");
    press("TitleBar/InfoButton");
    EXPECT_TRUE(shown("Main/Velqipedia"));
    press("VelqipediaBack");
    EXPECT_FALSE(shown("Main/Velqipedia"));
    EXPECT_EQ(back_to(), "_go_back");
    // The start menu binds a function called _go_back as well, so the name alone would not tell
    // the two apart. The node shows that the binding is the city's.
    EXPECT_EQ(state()["back_node"], "Main/BaseCity");
}

// The profile page replaces the guide instead of lying over it. Going back therefore leads to the
// info page below, and the guide has to stay hidden.
TEST_F(Pages, TheProfilePageHidesTheGuideAndClosesToTheScreenInFront) {
    press("OptionsButton");
    press("Info/InfoPage/Guide");
    press("TitleBar/ProfileButton");
    EXPECT_FALSE(shown("Main/Velqipedia"));
    EXPECT_TRUE(shown("Main/UserProfile"));
    EXPECT_EQ(back_to(), "_on_ButtonUPBack_pressed");
    back();
    EXPECT_FALSE(shown("Main/UserProfile"));
    EXPECT_FALSE(shown("Main/Velqipedia"));
    EXPECT_EQ(back_to(), "_on_InfoBackButton_pressed");
}

TEST_F(Pages, GuideEntriesStartCollapsedAndToggle) {
    // The entries can be looked up while the guide is still closed, since its nodes exist from the
    // start and are only hidden.
    auto& framed = node<game::VelqipediaEntry>("Velqipedia/EntryMarket");
    const auto& frame = node<engine::Panel>("Velqipedia/EntryMarket/Panel");
    EXPECT_EQ(frame.style().border_color, (engine::Color{0xd7, 0xf5, 0xe2, 0xff}));
    EXPECT_EQ(frame.style().bg_color, (engine::Color{0x10, 0x10, 0x10, 0xff}));
    EXPECT_EQ(frame.style().border_width, 1);
    EXPECT_EQ(frame.style().corner_radius, 8);
    // A second entry with another border colour shows that the colour belongs to the entry and is
    // not one shared style.
    EXPECT_EQ(node<engine::Panel>("Velqipedia/EntryShark/Panel").style().border_color, engine::Color::parse("#f57c7c"));

    press("TitleBar/InfoButton");
    // Reading the log also empties it, so lines from before this point do not count towards the
    // four expected at the end.
    log();
    // The first pass expects the press to open the entries and the second expects it to close
    // them. Opening on the first press also proves that they started collapsed.
    for (bool expanded : {true, false}) {
        press("Velqipedia/EntryMarket/EntryButton");
        EXPECT_EQ(framed.body_is_visible(), expanded);
        EXPECT_EQ(tree("Velqipedia/EntryMarket/EntryBody")["visible"], expanded);
        EXPECT_EQ(tree("Velqipedia/EntryMarket/EntrySeparator")["visible"], expanded);
        // A second entry is toggled in the same pass, so opening one must neither close nor block
        // the other.
        press("Velqipedia/EntryWelcome/EntryButton");
        EXPECT_EQ(tree("Velqipedia/EntryWelcome/EntryBody")["visible"], expanded);
    }
    // Two entries pressed in each of two passes make four lines, and no other line may be logged
    // in between.
    EXPECT_EQ(log(), std::vector<std::string>(4, "Toggle pressed."));
}

TEST_F(Pages, TheFeedbackPageClosesToTheStartMenuAndLeavesTheFrontAlone) {
    press("Main/StartMenu/MenuButtons/Button");
    EXPECT_TRUE(shown("Main/FeedbackPage"));
    // The feedback page takes over the back action but not the place in front, so the state still
    // names the start menu while the page is shown.
    EXPECT_EQ(front(), "StartMenu");
    EXPECT_EQ(back_to(), "_on_ButtonBack_pressed");
    back();
    EXPECT_FALSE(shown("Main/FeedbackPage"));
    EXPECT_TRUE(shown("Main/StartMenu"));
    EXPECT_EQ(back_to(), "_go_back");
}

// Every link of the pages opens its own configured address and nothing else; a link with no address
// is hidden (and a press that reaches it anyway opens nothing), on the feedback, info and sign-up pages.
TEST(PageLinks, ConfiguredLinksOpenTheirAddressAndTheOthersAreHidden) {
    // Stands in for the system browser and notes each address. The game takes ownership of it, so
    // the list is kept outside and reached through a pointer, which lets the test read it after
    // the game is gone. Returning true reports each opening as successful.
    struct Recording : platform::Browser {
        std::vector<std::string>* opened;
        explicit Recording(std::vector<std::string>* o) : opened(o) {}
        bool open(std::string_view url) override {
            opened->emplace_back(url);
            return true;
        }
    };
    // The order matters: the first five are on the feedback page and the sixth on the info page,
    // and both the addresses of each case and the i < 5 test below go by these positions.
    const char* paths[] = {"FeedbackPage/ButtonFeedback", "FeedbackPage/ButtonReportBug", "FeedbackPage/ButtonReddit",
                           "FeedbackPage/ButtonTwitter",  "FeedbackPage/ButtonDiscord",   "Info/LinkButton_PivacyPolicy"};
    // The links are filled in by position with the privacy policy first, while the addresses
    // follow the paths above with the policy last. A new link has to be added in the right place
    // in both.
    const struct {
        const char* name;
        game::Links links;
        std::vector<std::string> addresses;  // by path above; empty: hidden
    } cases[] = {
        {"some configured", // a setting of "none" says no address as an empty one does
         game::Links{"https://pages.test/privacy", "https://pages.test/feedback", "", "https://pages.test/forum", game::Links::setting("none"),
                     "https://pages.test/chat"},
         {"https://pages.test/feedback", "", "https://pages.test/forum", "", "https://pages.test/chat", "https://pages.test/privacy"}},
        {"none configured", game::Links{}, {"", "", "", "", "", ""}},
        {"this build's settings", game::Links::from_build(),
         {game::Links::setting(game::build::FEEDBACK_URL), game::Links::setting(game::build::BUG_REPORT_URL),
          game::Links::setting(game::build::COMMUNITY_URL), game::Links::setting(game::build::SOCIAL_URL),
          game::Links::setting(game::build::CHAT_URL), game::Links::setting(game::build::PRIVACY_POLICY_URL)}},
    };
    // Each case builds its own game without the fixture, because the links are part of the
    // platform handed to the game's constructor.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> opened;
        // Loaded anew for each case, since the content is moved into that case's game.
        auto content = game::load_embedded_content();
        ASSERT_TRUE(content.content) << content.error;
        game::Platform p;
        p.clock = std::make_unique<platform::VirtualClock>();
        p.http = platform::make_offline_http_client();
        p.browser = std::make_unique<Recording>(&opened);
        p.haptics = platform::make_desktop_haptics();
        p.data_dir = testing_support::fresh_dir("links");
        p.seed = 1;
        p.links = c.links;
        // The platform is moved into the game below, so the directory's path is copied first for
        // the clean-up.
        const auto dir = p.data_dir;
        std::vector<std::string> expected;
        {
            // The inner block ends the game before its directory is removed and before the
            // recorded addresses are compared.
            game::Game g(std::move(p), std::move(*content.content));
            g.start();
            engine::Node& root = *g.tree().root();
            bool any_feedback = false;
            for (size_t i = 0; i < std::size(paths); ++i) {
                // The cast gives null both for a path that leads nowhere and for a node that is
                // not a button, and the fatal check stops the test before it is used.
                auto* b = dynamic_cast<engine::BaseButton*>(engine::resolve_path(root, paths[i]));
                ASSERT_NE(b, nullptr) << paths[i];
                EXPECT_EQ(b->visible(), !c.addresses[i].empty()) << paths[i];
                // Only the first five positions count, because the policy link at index 5 is on
                // another page and must not keep the feedback list visible.
                if (i < 5) any_feedback = any_feedback || !c.addresses[i].empty();
                // The tap goes straight to the button, visible or not, so hiding the link is not
                // the only thing that keeps an empty address from being opened.
                g.tree().run_event([&] { b->tap(); });
                if (!c.addresses[i].empty()) expected.push_back(c.addresses[i]);
            }
            // A page with no link left shows no empty list either.
            EXPECT_EQ(engine::resolve_path(root, "FeedbackPage/FeedbackLinks")->as_control()->visible(), any_feedback);
            // The sign-up view shows the policy link only with an address.
            auto* signup = dynamic_cast<engine::BaseButton*>(engine::resolve_path(root, "ButtonSignup"));
            ASSERT_NE(signup, nullptr);
            // The sign-up view has to be opened first, as its policy link is only checked once the
            // view is up.
            g.tree().run_event([&] { signup->tap(); });
            EXPECT_EQ(engine::resolve_path(root, "LB_Privacy")->as_control()->visible(), !c.links.privacy_policy.empty());
        }
        std::filesystem::remove_all(dir);
        // Compares order and number as well as the addresses. The first case has four of its six
        // links configured, so exactly four openings are expected: feedback, forum, chat and
        // privacy.
        EXPECT_EQ(opened, expected);
        // Matters most for the build's own settings, whose values are not written out in this
        // test.
        for (const auto& url : opened) EXPECT_TRUE(platform::is_browsable_url(url)) << url;
    }
}

TEST(PagesContent, TheGuideCoversEverySystemAndTheTitlesFillTheList) {
    auto loaded = game::load_embedded_content();
    ASSERT_TRUE(loaded.content) << loaded.error;
    const game::PagesContent& pages = loaded.content->pages;
    std::vector<std::string> ids;
    for (const auto& e : pages.guide.entries) ids.push_back(e.id);
    // Checks for these ids by name and in any order, so further entries can be added to the guide
    // without touching this test.
    for (const char* id : {"EntryMarket", "EntryLevels", "EntryShark", "EntryInbox", "EntryThreats", "EntryLottery", "EntryRaces",
                           "EntryCashOut", "EntryLeaderboards", "EntryAccounts"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // Twelve is also the smallest number of titles the loader accepts, as the case with too few
    // titles below shows.
    EXPECT_GE(pages.titles.size(), 12u);
    EXPECT_NE(std::find(pages.titles.begin(), pages.titles.end(), "Affiliate"), pages.titles.end()) << "the profile's default title";
}

// Each case spoils one field of the real pages file and expects the exact message, including the
// path and index of the field. A new rule in the loader needs a case here, and a reworded message
// has to be changed here too.
TEST(PagesContent, ABrokenPagesFileStopsStartUpNamingTheField) {
    const Json good = *platform::parse_json(std::string(*data::embedded_file("pages.json")));
    struct Case {
        const char* why;
        std::function<void(Json&)> breakit;
        const char* error;
    } cases[] = {
        {"nine entries",
         [](Json& j) {
             // Erasing from the tenth entry on leaves nine, one below the minimum of ten, so the
             // limit is tested right at its edge.
             auto& e = j["guide"]["entries"];
             e.erase(e.begin() + 9, e.end());
         },
         "pages.json: guide.entries: needs at least 10 entries, has 9"},
        {"twice an id", [](Json& j) { j["guide"]["entries"][2]["id"] = "EntryMarket"; },
         "pages.json: guide.entries[2].id: \"EntryMarket\" is used twice"},
        {"bad colour", [](Json& j) { j["guide"]["entries"][1]["border_color"] = "mauve-ish"; },
         "pages.json: guide.entries[1].border_color: \"mauve-ish\" is not a colour"},
        {"odd kind", [](Json& j) { j["guide"]["entries"][0]["kind"] = "poster"; },
         "pages.json: guide.entries[0].kind: must be \"entry\" or \"message\""},
        {"a caption gone", [](Json& j) { j["feedback"].erase("discord"); }, "pages.json: feedback.discord: missing"},
        {"an empty caption", [](Json& j) { j["profile"]["yes"] = ""; }, "pages.json: profile.yes: must not be empty"},
        {"too few titles",
         [](Json& j) {
             j["titles"] = Json::array({"One", "Two"});
         },
         "pages.json: titles: needs at least 12 entries, has 2"},
        {"a title twice", [](Json& j) { j["titles"][3] = j["titles"][0]; }, "pages.json: titles[3]: \"Affiliate\" is used twice"},
    };
    for (const auto& c : cases) {
        // Every case starts from a new copy of the good file; otherwise an earlier fault would be
        // reported in place of its own.
        Json broken = good;
        c.breakit(broken);
        const std::string text = broken.dump();
        // Only pages.json is replaced. The other files come from the embedded data unchanged, so
        // an error can only stem from the spoiled field. A name that is not embedded gives no
        // value instead of an empty text.
        auto result = game::load_content([&](std::string_view name) -> std::optional<std::string> {
            if (name == "pages.json") return text;
            auto f = data::embedded_file(name);
            return f ? std::optional<std::string>(std::string(*f)) : std::nullopt;
        });
        // A refused file must yield no content at all, so the game cannot start on half of it.
        EXPECT_FALSE(result.content) << c.why;
        EXPECT_EQ(result.error, c.error) << c.why;
    }
}

}  // namespace

namespace {

// Each step is a press by path, or one of: "back"; "last day" (the developer key); "guide" (what the
// title bar's info button broadcasts, also where a popup covers the bar).
struct BackCase {
    const char* what;
    std::vector<std::string> steps;
    std::string alone;         // the one screen shown at the end
    std::string back_function;  // bound at the end
};

}  // namespace

// Walks a path of presses in a new game for each case and then checks three things: one screen is
// left, the right function is bound to back, and a popup is open only where one is expected.
// Several cases repeat the one before with one more back, to prove that the restored binding also
// works.
TEST_F(Pages, EveryBackLeadsSomewhereAndLeavesOneScreenShown) {
    // These steps lead from the start menu through a run's last day to its end popup, which is
    // still open over the city when they finish.
    const std::vector<std::string> end_of_run = {"StartRunButton", "last day", "ButtonFinish", "CashOutConfirm", "ButtonEndRun"};
    // Takes the first list by value and appends to that copy, so end_of_run stays as it is for the
    // other cases.
    auto then = [](std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const BackCase cases[] = {
        {"Info's Back with credits open", {"OptionsButton", "Info/InfoPage/Credits", "InfoBackButton"}, "Main/StartMenu", "_go_back"},
        {"and the next screen is alone",
         {"OptionsButton", "Info/InfoPage/Credits", "InfoBackButton", "LeaderboardsButton"},
         "Main/LeaderBoardMenu",
         "_on_BackButton_pressed"},
        {"credits, then back twice", {"OptionsButton", "Info/InfoPage/Credits", "back", "back"}, "Main/StartMenu", "_go_back"},
        {"the guide over the feedback page", {"StartMenu/MenuButtons/Button", "TitleBar/InfoButton", "back"}, "Main/FeedbackPage",
         "_on_ButtonBack_pressed"},
        {"and back again", {"StartMenu/MenuButtons/Button", "TitleBar/InfoButton", "back", "back"}, "Main/StartMenu", "_go_back"},
        {"the profile over the leaderboard", {"LeaderboardsButton", "TitleBar/ProfileButton", "back", "back"}, "Main/StartMenu", "_go_back"},
        {"the guide over the end popup", then(end_of_run, {"guide", "back"}), "Main/BaseCity", "_on_ExitRun_pressed"},
        {"and back exits the run", then(end_of_run, {"guide", "back", "back"}), "Main/StartMenu", "_go_back"},
        {"the guide over the feedback page after a run", then(end_of_run, {"ExitRunFeedback", "TitleBar/InfoButton", "back", "back"}),
         "Main/StartMenu", "_go_back"},
        {"back answers the create-account question", {"LeaderboardsButton", "ButtonLBCreate", "back"}, "Main/LeaderBoardMenu",
         "_on_BackButton_pressed"},
        {"and the next back leaves", {"LeaderboardsButton", "ButtonLBCreate", "back", "back"}, "Main/StartMenu", "_go_back"},
    };
    // Only the screens listed here are counted, so a new full screen has to be added or the test
    // will not notice it left open.
    const char* screens[] = {"Main/StartMenu", "Main/BaseCity",   "Main/LeaderBoardMenu", "Main/Info",       "Main/Login",
                             "Main/FeedbackPage", "Main/Info/Credits", "Main/Velqipedia",   "Main/UserProfile"};
    uint64_t seed = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the game of SetUp or of the previous case. start_in_city is still false from SetUp,
        // so each new game begins at the login screen and has to be brought to the start menu
        // again.
        driver.reset();
        start(seed++);
        press("ButtonSkipLogin");
        press("NoticePopup/CloseButton");
        for (const auto& step : c.steps) {
            if (step == "back") {
                back();
            } else if (step == "last day") {
                // The tools belong to the game just started for this case, so they are enabled
                // here and not once for the whole test.
                node<game::DebugTools>("Main/DebugTools").set_enabled(true);
                ok({{"cmd", "key"}, {"key", "L"}});
            } else if (step == "guide") {
                event([&] {
                    game().tree().call_group<game::VelqipediaPage>("velqipedia", [](game::VelqipediaPage& p) { p.show_velqipedia_page(); });
                });
            } else {
                press(step);
            }
        }
        std::vector<std::string> visible;
        for (const char* s : screens)
            if (shown(s)) visible.push_back(s);
        // Comparing the whole list catches both mistakes: no screen left gives an empty list, and
        // a page left open underneath gives two names.
        EXPECT_EQ(visible, std::vector<std::string>{c.alone});
        EXPECT_EQ(back_to(), c.back_function);
        const bool end_popup = c.alone == "Main/BaseCity";
        // Only the case that ends in the city should still have a popup, the end-of-run one.
        // Anywhere else an open popup would not be noticed through the list of screens, so it is
        // checked separately.
        EXPECT_EQ(game().tree().top_modal() != nullptr, end_popup) << "no popup left open out of sight";
    }
}
