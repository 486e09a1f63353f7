// The headless driver's contract: one answer per line, clear errors, nothing a line says crashes it.
#include "GameFixture.h"

using platform::Json;
using testing_support::GameFixture;

class Driver : public GameFixture {};

TEST_F(Driver, AnswersBadLinesWithClearErrors) {
    start(1);
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "bad JSON"},
        {"[1,2]", "expected a JSON object"},
        {"{\"cmd\":5}", "\"cmd\" must be a string"},
        {"{\"cmd\":\"fly\"}", "unknown command \"fly\""},
        {"{\"cmd\":\"press\"}", "\"path\" must be a string"},
        {"{\"cmd\":\"press\",\"path\":\"NoSuchThing\"}", "no node \"NoSuchThing\""},
        {"{\"cmd\":\"press\",\"path\":\"CashAmount\"}", "not a button"},
        {"{\"cmd\":\"slide\",\"path\":\"ButtonTravel\",\"value\":3}", "not a slider"},
        {"{\"cmd\":\"press\",\"path\":\"TravelButton1\"}", "is not shown"},
        {"{\"cmd\":\"wait\",\"seconds\":-1}", "\"seconds\" must be"},
        {"{\"cmd\":\"tree\",\"path\":\"Item[zz]\"}", "bad path"},
        {"{\"cmd\":\"type\",\"path\":\"ButtonTravel\",\"text\":\"x\"}", "not a text field"},
    };
    for (const auto& [line, error] : cases) {
        auto answer = Json::parse(driver->handle_line(line));
        EXPECT_FALSE(answer["ok"].get<bool>()) << line;
        EXPECT_NE(answer.value("error", std::string{}).find(error), std::string::npos) << line << " → " << answer.dump();
    }
}

TEST_F(Driver, RefusesControlsThatAreDisabledOrBehindAnOpenPopup) {
    start(2);
    press("ButtonTravel");
    auto behind = run({{"cmd", "press"}, {"path", "ButtonShark"}});
    EXPECT_FALSE(behind["ok"].get<bool>());
    // The bar is disabled while the travel popup is open, which is the first reason given.
    EXPECT_NE(behind["error"].get<std::string>().find("disabled"), std::string::npos);
    press("TravelPopup/ButtonClose");
    press("ButtonShark");
    EXPECT_TRUE(shown("SharkPanel"));
}

TEST_F(Driver, TreeNodesCarryPathsThatResolveBackToThem) {
    start(3);
    Json row = tree("ItemContainer/DitchWeed");
    EXPECT_EQ(row["path"], "Main/BaseCity/BaseDistrict/ItemScroll/ItemContainer/DitchWeed");
    EXPECT_EQ(tree(row["path"].get<std::string>())["name"], "DitchWeed");
    EXPECT_TRUE(row["groups"].get<std::vector<std::string>>() == (std::vector<std::string>{"item", "money_ui"}));
    Json slider = tree("DitchWeed/QuantitySlider");
    EXPECT_EQ(slider["min"], 1);
    EXPECT_EQ(slider["shown"], false);
    EXPECT_EQ(tree("DitchWeed/Name")["markup"], "[color=#9acd32]Ditch Weed[/color]");
}

TEST_F(Driver, QuitEndsTheSession) {
    start(4);
    ok({{"cmd", "quit"}});
    EXPECT_TRUE(driver->finished());
    EXPECT_FALSE(run({{"cmd", "state"}})["ok"].get<bool>());
}
