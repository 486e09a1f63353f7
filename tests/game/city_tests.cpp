// The city screen: travel and the day, the city choices, the loan shark, the bar and the back action.
#include <set>

#include "GameFixture.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseItem.h"
#include "game/run/TextRules.h"
#include "data/Embedded.h"

using testing_support::GameFixture;
using namespace game;

// Plays the city screen through the driver and checks that its labels, buttons and popups agree
// with the run's state. Most steps press buttons as a player would; event() is used where a test
// must call the game's objects directly, for instance to get past a disabled button. The last test
// needs no running city: it feeds edited data files to the content loader and expects each to be
// refused with an error naming the field.
class City : public GameFixture {
protected:
    // Collects the button texts in grid order and keeps repeats, so a caller can detect a city
    // offered twice.
    std::vector<std::string> offered() {
        std::vector<std::string> names;
        const auto grid = tree("TravelGrid");
        for (const auto& b : grid["children"]) names.push_back(b["text"].get<std::string>());
        return names;
    }
};

TEST_F(City, TravelNamesTheDistrictAdvancesTheDayAndReprices) {
    start(41);
    auto before = state();
    press("ButtonTravel");
    EXPECT_TRUE(tree("ButtonShark")["disabled"].get<bool>()) << "the bar is disabled while the popup is open";
    // The name is read before the press, while the popup still shows the choice that the district
    // label must match afterwards.
    const std::string city = text("TravelButton3");
    press("TravelButton3");
    auto after = state();
    EXPECT_EQ(after["current_day"], 2);
    // One day's interest on the starting debt: 5000 * 1.075 = 5375.
    EXPECT_EQ(after["debt"], 5375);
    EXPECT_EQ(text("CurrentDay"), "2");
    EXPECT_EQ(text("DebtAmount"), "5,375");
    EXPECT_EQ(text("DistrictName"), city);
    EXPECT_FALSE(shown("TravelPopup"));
    EXPECT_FALSE(tree("ButtonShark")["disabled"].get<bool>());
    // The price lists are compared as a whole, since a single item may happen to draw the same
    // price again.
    EXPECT_NE(after["item_prices"], before["item_prices"]);
    for (auto& [name, price] : after["item_prices"].items())
        EXPECT_EQ(text(row_of(name).name() + "/HBoxItemInfo/Price"), comma_sep(price.get<int64_t>())) << name;
}

TEST_F(City, TheClosedSharkPanelFollowsTheDebtAndCash) {
    start(47);
    travel();
    travel();
    // Two days of interest: 5000 becomes 5375, then 5375 * 1.075 = 5778.125, which is held as
    // 5778.
    ASSERT_EQ(global().debt(), 5778);
    EXPECT_FALSE(shown("SharkPanel"));
    EXPECT_EQ(text("SharkPanel/SharkDebtRow/Shark_Debt_Ammount"), "5,778") << "the interest reaches the panel without opening it";
    EXPECT_EQ(text("SharkPanel/SharkCashRow/Shark_Cash_Ammount"), text("MoneyRow/CashAmount"));
}

TEST_F(City, EveryCityCanBeOfferedAndNoneTwiceADay) {
    start(42);
    std::set<std::string> seen;
    for (int day = 0; day < 40; ++day) {
        auto names = offered();
        // The set drops repeats, so the sizes match only when every name is different.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a city offered twice";
        seen.insert(names.begin(), names.end());
        // Draws a new offer without travelling, so 40 draws do not run into the end of the run.
        event([&] { city_screen()->reset_travel_locations(); });
    }
    const auto& all = node<CityNames>("BaseCity/CityNames").city_names;
    // Equality works both ways: no city may be left out over all the draws, and no name outside
    // the list may appear.
    EXPECT_EQ(seen, std::set<std::string>(all.begin(), all.end())) << "the last name of the list is offered too";
}

TEST_F(City, ExactlyAsManyNamesAsButtonsOffersThemAll) {
    // Cuts the list down to the number of buttons, so the draw has no spare name and must use each
    // one exactly once.
    start(43, [](Content& c) { c.cities.city_names.resize(static_cast<size_t>(c.cities.travel_buttons)); });
    auto names = offered();
    auto all = node<CityNames>("BaseCity/CityNames").city_names;
    // The order of the offer is random, so both lists are sorted. Unlike sets, sorted lists still
    // show a repeated name. The variable all is a copy, so the node's own list keeps its order.
    std::sort(names.begin(), names.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(names, all);
}

TEST_F(City, LoanSharkPaysAllOrNothing) {
    start(44);
    auto& g = global();
    testing_support::RunSetup(g).cash = 5000;  // equal to the debt
    press("ButtonShark");
    EXPECT_TRUE(tree("PayLoan")["disabled"].get<bool>());
    EXPECT_EQ(tree("PayLoan")["why"], "Not enough cash") << "the button says why it is dimmed";
    // Calls the payment directly, past the disabled button: the refusal must hold in pay_shark
    // itself and leave the debt whole. Cash equal to the debt is not enough.
    event([&] { city_screen()->pay_shark(); });
    EXPECT_EQ(g.debt(), 5000);
    EXPECT_EQ(city_screen()->debt_paid_off(), 5000);
    press("SharkCloseButton");

    testing_support::RunSetup(g).cash = 7000;
    press("ButtonShark");
    press("PayLoan");
    // The full debt is taken in one payment: 7000 - 5000 = 2000.
    EXPECT_EQ(g.cash(), 2000);
    EXPECT_EQ(g.debt(), 0);
    EXPECT_FALSE(shown("PayLoan"));
    EXPECT_TRUE(shown("LoanPaidMessage"));
    EXPECT_EQ(text("Shark_Debt_Ammount"), "0");
    EXPECT_EQ(text("Shark_Cash_Ammount"), "2,000");
    EXPECT_EQ(text("CashAmount"), "2,000");
    ok({{"cmd", "back"}});
    EXPECT_FALSE(shown("SharkPanel"));
    travel();
    // A day's interest on a paid debt must leave it at zero.
    EXPECT_EQ(g.debt(), 0);
    event([&] { g.reset_game(); });
    EXPECT_TRUE(tree("PayRow")["visible"].get<bool>()) << "a new run brings the pay button back";
}

TEST_F(City, FinishReplacesTravelOnTheLastDay) {
    start(45);
    // The run starts on day 1, so 28 trips lead to day 29, one before the last. The expression 1 +
    // i % 6 goes through buttons 1 to 6 in turn.
    for (int i = 0; i < 28; ++i) travel(1 + i % 6);
    EXPECT_EQ(global().current_day(), 29);
    EXPECT_TRUE(shown("ButtonTravel"));
    travel(2);
    EXPECT_EQ(text("CurrentDay"), "30");
    EXPECT_FALSE(shown("ButtonTravel"));
    EXPECT_TRUE(shown("ButtonFinish"));
}

TEST_F(City, BackClosesWhatIsInFrontThenGoesToTheMenu) {
    start(46);
    int menus = 0;
    city_screen()->show_menu.connect([&] { ++menus; });
    for (const char* opener : {"ButtonTravel", "ButtonShark", "ButtonMessage"}) {
        press(opener);
        ok({{"cmd", "back"}});
        EXPECT_FALSE(tree("ButtonShark")["disabled"].get<bool>()) << opener;
        // The front handler must be the city's own again. If a closed popup left its handler
        // registered, the next back would go to it and not to the menu.
        EXPECT_EQ(front().back_function(), "_go_back") << opener;
    }
    EXPECT_EQ(menus, 0);
    ok({{"cmd", "back"}});
    EXPECT_EQ(menus, 1);
}

TEST_F(City, BadCityDataStopsStartUpNamingTheField) {
    struct Case {
        std::function<void(std::string&)> edit;
        std::string error;
    };
    // Builds a file reader that edits one named file and passes the others on as embedded, so a
    // refusal can come only from that edit. The inner lambda captures by value because it is used
    // after this call has returned.
    auto with = [](const std::string& file, const std::function<void(std::string&)>& edit) {
        return [file, edit](std::string_view name) -> std::optional<std::string> {
            auto text = data::embedded_file(name);
            if (!text) return std::nullopt;
            std::string s(*text);
            if (name == file) edit(s);
            return s;
        };
    };
    auto replace = [](std::string from, std::string to) {
        return [from, to](std::string& s) {
            auto at = s.find(from);
            // ASSERT leaves only this lambda, not the test. It guards against a search text that
            // no longer occurs in the data, which would otherwise load unedited. Only the first
            // occurrence is replaced, which is why many of the errors name items[0].
            ASSERT_NE(at, std::string::npos) << from;
            s.replace(at, from.size(), to);
        };
    };
    // Several edits sit right at a limit: a min_price of 0 is one below the least allowed, and a
    // max_price of 12 equals its min_price where it must be above. Others repeat an id or name,
    // rename a required key, or drop a placeholder from a text.
    const std::tuple<const char*, std::function<void(std::string&)>, const char*> cases[] = {
        {"items.json", replace("\"min_price\": 12,", "\"min_price\": 0,"), "items.json: items[0].min_price: must be at least 1"},
        {"items.json", replace("\"max_price\": 98,", "\"max_price\": 12,"), "items.json: items[0].max_price: must be above min_price"},
        {"items.json", replace("\"max_change_rate\": 10, \"min_change_rate\": 1", "\"max_change_rate\": 10, \"min_change_rate\": 10"),
         "items.json: items[0].min_change_rate"},
        {"items.json", replace("\"item_color\": \"#9acd32\"", "\"item_color\": \"mauve-ish\""), "items.json: items[0].item_color"},
        {"items.json", replace("\"id\": \"Blotter\"", "\"id\": \"GasStationShrooms\""), "items.json: items[3].id: \"GasStationShrooms\" is used twice"},
        {"items.json", replace("\"item_name\": \"Blotter\"", "\"item_name\": \"Ditch Weed\""), "items.json: items[3].item_name: \"Ditch Weed\" is used twice"},
        {"cities.json", replace("\"travel_buttons\": 6", "\"travel_buttons\": 60"), "cities.json: city_names: needs at least 60 entries"},
        {"cities.json", replace("\"travel_title\"", "\"travel_titel\""), "cities.json: texts.travel_title: missing"},
        {"items.json", [](std::string& s) { s = "{ not json"; }, "items.json: not a JSON object"},
        {"items.json", replace("for ${spent}", "for $"), "items.json: texts.last_bought: must contain {spent}"},
        {"items.json", replace("\"{units} {item} cost ${cost};", "\"{units} {item};"), "items.json: texts.short_for_units: must contain {cost}"},
        {"items.json", replace("\"held_caption\"", "\"held_captions\""), "items.json: texts.held_caption: missing"},
        {"cities.json", replace("\"finish_button\"", "\"finish\""), "cities.json: texts.finish_button: missing"},
        {"shell.json", replace("a debt of {amount}", "a debt"), "shell.json: captions.end.lost: must contain {amount}"},
        {"shell.json", replace("rank {rank} of {players}.", "rank {rank}."), "shell.json: captions.daily.board_you: must contain {players}"},
        {"pages.json", replace("to {name}?", "to you?"), "pages.json: profile.change_name_question: must contain {name}"},
    };
    for (const auto& [file, edit, error] : cases) {
        auto result = load_content(with(file, edit));
        EXPECT_FALSE(result.content.has_value()) << error;
        // The expected text may be just a part of the message, so some cases give only the path of
        // the field.
        EXPECT_NE(result.error.find(error), std::string::npos) << result.error;
    }
}
