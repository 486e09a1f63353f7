// The headless driver's contract: one answer per line, clear errors, nothing a line says crashes it.
#include <limits>

#include "GameFixture.h"
#include "game/events/ThreatHandler.h"

using platform::Json;
using testing_support::GameFixture;

class Driver : public GameFixture {};

TEST_F(Driver, AnswersBadLinesWithClearErrors) {
    start(1);
    // Each pair holds a line and a fragment its error must contain, so the rest of the wording
    // stays free. The cases run from broken JSON through wrong field types to nodes of the wrong
    // kind or not shown.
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
    // One driver takes all the lines in turn, so each answer also shows that the bad line before
    // it did not end the session.
    for (const auto& [line, error] : cases) {
        auto answer = Json::parse(driver->handle_line(line));
        EXPECT_FALSE(answer["ok"].get<bool>()) << line;
        // A missing error key reads as an empty string here, which fails the search instead of
        // throwing.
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
    // The same press works once the popup is closed, so the refusal came from the popup and not
    // from the button.
    press("TravelPopup/ButtonClose");
    press("ButtonShark");
    EXPECT_TRUE(shown("SharkPanel"));
}

TEST_F(Driver, TreeNodesCarryPathsThatResolveBackToThem) {
    start(3);
    Json row = tree("ItemContainer/DitchWeed");
    EXPECT_EQ(row["path"], "Main/BaseCity/BaseDistrict/ItemScroll/ItemContainer/DitchWeed");
    // The full path from the answer goes back in as a request and must reach the same node as the
    // short one.
    EXPECT_EQ(tree(row["path"].get<std::string>())["name"], "DitchWeed");
    EXPECT_TRUE(row["groups"].get<std::vector<std::string>>() == (std::vector<std::string>{"item", "money_ui", "run_part"}));
    Json slider = tree("DitchWeed/QuantitySlider");
    EXPECT_EQ(slider["min"], 1);
    EXPECT_EQ(slider["shown"], false);
    EXPECT_EQ(tree("DitchWeed/Name")["markup"], "[color=#9acd32]Ditch Weed[/color]");
}

TEST_F(Driver, LinesReadWithoutTheParserAnswerAsTheGeneralWayDoesHostileOnesIncluded) {
    // A recording driver reads every line with the JSON parser: the oracle for the direct reading.
    start(3);
    // A directory of its own keeps the two drivers from sharing stored data.
    const auto general_dir = testing_support::fresh_dir("general");
    headless::Options options;
    // The seed and the presses below must match what start(3) does, or the two games differ before
    // the first line is compared.
    options.seed = 3;
    options.offline = true;
    options.data_dir = general_dir;
    options.record = [](const Json&) {};
    auto general = std::make_unique<headless::Driver>(options, std::move(*game::load_embedded_content().content));
    for (const char* path : {"Login/Buttons/ButtonSkipLogin", "NoticePopup/CloseButton", "StartMenu/MenuButtons/StartRunButton"})
        ASSERT_EQ(general->handle_line(Json{{"cmd", "press"}, {"path", path}}.dump()), R"({"ok":true})");
    const std::string slider = R"("path":"DitchWeed/QuantitySlider")";
    // Both games carry their state from line to line, so the order matters: the panel is opened by
    // the presses, the slides move one slider, and the confirm near the end buys what it was left
    // at. Among the values are forms JSON does not allow, such as 007 and +4, a number too large
    // for 64 bits, and wrong types.
    const std::string lines[] = {
        R"({"cmd":"log"})",
        R"({"cmd":"slide",)" + slider + R"(,"value":3})",  // the panel is not open yet
        R"({"cmd":"press","path":"DitchWeed/Button"})",
        R"({"cmd":"press","path":"DitchWeed/ButtonBuy","value":1})",
        R"({"cmd":"slide",)" + slider + R"(,"value":3})",
        R"({"cmd":"slide",)" + slider + R"(,"value":0})",
        R"({"cmd":"slide",)" + slider + R"(,"value":-0})",
        R"({"cmd":"slide",)" + slider + R"(,"value":-5})",
        R"({"cmd":"slide",)" + slider + R"(,"value":007})",
        R"({"cmd":"slide",)" + slider + R"(,"value":1e2})",
        R"({"cmd":"slide",)" + slider + R"(,"value":2.5})",
        R"({"cmd":"slide",)" + slider + R"(,"value":10.0})",
        R"({"cmd":"slide",)" + slider + R"(,"value":123456789012345})",
        R"({"cmd":"slide",)" + slider + R"(,"value":1234567890123456})",
        R"({"cmd":"slide",)" + slider + R"(,"value":-999999999999999})",
        R"({"cmd":"slide",)" + slider + R"(,"value":99999999999999999999999})",
        R"({"cmd":"slide",)" + slider + R"(,"value":"4"})",
        R"({"cmd":"slide",)" + slider + R"(,"value":true})",
        R"({"cmd":"slide",)" + slider + R"(,"value":null})",
        R"({"cmd":"slide",)" + slider + R"(,"value":[4]})",
        R"({"cmd":"slide",)" + slider + R"(,"value":+4})",
        R"({"cmd":"slide",)" + slider + R"(,"value":-})",
        R"({"cmd":"slide",)" + slider + R"(,"value":})",
        R"({"cmd":"slide",)" + slider + R"(,"value":4x})",
        R"({"cmd":"slide",)" + slider + R"(,"value":4,"value":6})",
        R"({"cmd":"slide",)" + slider + R"(,"value":5,"extra":1})",
        R"({"cmd":"slide",)" + slider + "}",
        R"({"cmd":"slide","value":4})",
        R"({"value":7 , )" + slider + "\t,\"cmd\" : \"slide\" } ",
        R"({"cmd":"slide","path":"D\u0069tchWeed/QuantitySlider","value":8})",
        R"({"cmd":"slide","path":"DitchWeed/ButtonConfirm","value":8})",
        R"({"cmd":"slide","path":"NoSuchSlider","value":8})",
        R"({"cmd":"slide","path":"","value":8})",
        R"({"cmd":"slide","path":"Ditch\u00e9/QuantitySlider","value":8})",
        "{\"cmd\":\"slide\",\"path\":\"Ditch\xc3\xa9/QuantitySlider\",\"value\":8}",
        "{\"cmd\":\"slide\",\"path\":\"Ditch\xff/QuantitySlider\",\"value\":8}",
        R"({"cmd":"slide",)" + slider + R"(,"value":9)",
        R"({"cmd":"state","value":1})",
        R"({"cmd":"log","value":1})",
        R"({"cmd":"log","path":"Console"})",
        R"( { "cmd" : "log" } )",
        R"({"cmd":"log","extra":true})",
        R"({"cmd":"log"})",
        R"({"cmd":"log"} {"cmd":"log"})",
        R"({"cmd":"Log"})",
        R"({})",
        R"(null)",
        R"({"cmd":"slide")",
        R"({"cmd":"press","path":"DitchWeed/ButtonConfirm"})",
        R"({"cmd":"log"})",
        R"({"cmd":"state"})",
    };
    const std::string look = R"({"cmd":"tree","path":"DitchWeed/QuantitySlider"})";
    for (const std::string& line : lines) {
        EXPECT_EQ(driver->handle_line(line), general->handle_line(line)) << line;
        // Equal answers could hide a different effect, so the slider itself is compared after
        // every line.
        EXPECT_EQ(driver->handle_line(look), general->handle_line(look)) << "after " << line;
    }
    EXPECT_EQ(state()["inventory"]["Ditch Weed"], 8);  // the slides moved the slider, the last by the general way
    // The driver goes before its directory, so nothing of it is still using the files. The error
    // code keeps a failed removal from throwing.
    general.reset();
    std::error_code ec;
    std::filesystem::remove_all(general_dir, ec);
}

TEST_F(Driver, StateAnswersAreWrittenInTheLibrarysOwnFormWithEveryKindOfRecord) {
    // Written from the typed records, the text must be what the library writes for the same value:
    // parsed and written again by it, the same bytes, with tickets, bets, an attack and odd texts in it.
    start(3);
    auto setup = arrange();
    // A quote, a backslash, a control character, a whole three-byte character and one cut after
    // its second byte.
    setup.runner_name = "Runner \"Q\" \\ \x01 \xe2\x80\x99 cut \xe2\x80";
    setup.cash = -5;
    // The largest 64-bit integer would lose its last digits if it were written by way of a double.
    setup.lottery_tickets.emplace_back(2, 0, std::numeric_limits<int64_t>::max());
    game::HorseRacingBet bet;
    bet.set_bet_amount(1200);
    bet.set_bet_horse_name("Grandma\xe2\x80\x99s Pills");
    bet.set_bet_cup_name("Cup \t tab");
    bet.set_bet_place(2);
    // Two copies of one bet, of which only the second gets a result, so a bet is written both with
    // and without one.
    setup.horse_bets = {bet, bet};
    setup.horse_bets[1].set_bet_result("won");
    node<game::ThreatHandler>("ThreatPopup").start_attack("gangs");
    // Odd values in the profile, as a stored document may bring them.
    game().player_data().merge_profile(Json{{"player_name", "\"Name\" \xff"},
                                            {"cities_traveled", Json::array({"San Fransketchy", 3, nullptr})},
                                            {"highest_score", -1},
                                            {"vq_horse_failed", true}});
    const auto& profile = game().player_data().record();
    ASSERT_EQ(profile.highest_score, -1);
    std::string text;
    headless::write_state(game(), text);
    const auto parsed = platform::parse_json(text);
    ASSERT_TRUE(parsed) << text;
    // The replace handler swaps invalid UTF-8 for the replacement character, where the default
    // would throw.
    EXPECT_EQ(text, parsed->dump(-1, ' ', false, Json::error_handler_t::replace));
    EXPECT_EQ((*parsed)["lottery_tickets"][0]["ticket_price"], std::numeric_limits<int64_t>::max());
    EXPECT_EQ((*parsed)["horse_bets"][1]["bet_result"], "won");
    EXPECT_EQ((*parsed)["under_attack"], true);
    // The profile holds a raw invalid byte that is replaced only on writing. It is dumped and
    // parsed again so that both sides have been through that step.
    EXPECT_EQ((*parsed)["player_data"], Json::parse(profile.to_json().dump(-1, ' ', false, Json::error_handler_t::replace)));
    // The line above passes if a field is lacking on both sides; the count does not. A field added
    // to the profile changes this number.
    EXPECT_EQ((*parsed)["player_data"].size(), 42u);
    EXPECT_EQ(driver->handle_line(R"({"cmd":"state"})"), "{\"ok\":true,\"state\":" + text + "}");
}

TEST_F(Driver, TreeAnswersWrittenDirectlyMatchTheDescriptionForEveryNode) {
    start(3);
    press("ButtonTravel");  // a popup open: shown and hidden nodes of every kind
    // Text that must be escaped, and text that is not UTF-8, on a label that is shown.
    auto* label = dynamic_cast<engine::Label*>(engine::resolve_path(*driver->game().tree().root(), "CashAmount"));
    ASSERT_NE(label, nullptr);
    label->set_text("\"quoted\" back\\slash\ttab\x01 curly \xe2\x80\x99 cut \xe2\x80");
    std::vector<const engine::Node*> nodes{driver->game().tree().root()};
    // A breadth-first walk over a vector that grows as it is read. The index stays valid when
    // push_back moves the storage, where an iterator would not.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const auto& c : nodes[i]->children()) nodes.push_back(c.get());
    // Guards against a walk that passes because it found next to nothing.
    ASSERT_GT(nodes.size(), 100u);
    for (const engine::Node* n : nodes) {
        std::string out;
        headless::write_node(*n, out);
        ASSERT_EQ(out, headless::describe_node(*n).dump(-1, ' ', false, Json::error_handler_t::replace)) << engine::node_path(*n);
    }
    // The same answer whichever way the line is read: plain, spaced, escaped, a key given twice.
    const std::string expected = Json{{"ok", true}, {"tree", headless::describe_node(*label)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    for (const char* line : {R"({"cmd":"tree","path":"CashAmount"})", R"( { "path" : "CashAmount" , "cmd" : "tree" } )",
                             R"({"cmd":"tree","path":"Cash\u0041mount"})", R"({"cmd":"state","cmd":"tree","path":"CashAmount"})"})
        EXPECT_EQ(driver->handle_line(line), expected) << line;
    EXPECT_EQ(driver->handle_line(R"({"cmd":"tree"})"),
              Json({{"ok", true}, {"tree", headless::describe_node(*driver->game().tree().root())}}).dump(-1, ' ', false, Json::error_handler_t::replace));
}

TEST_F(Driver, QuitEndsTheSession) {
    start(4);
    ok({{"cmd", "quit"}});
    EXPECT_TRUE(driver->finished());
    // A line sent after quit still gets an answer, and that answer is a refusal.
    EXPECT_FALSE(run({{"cmd", "state"}})["ok"].get<bool>());
}
