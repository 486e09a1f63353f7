// The inbox: daily delivery, the badge, direct receipts, sender schedules, reset, and the checks on inbox.json.
#include <set>

#include "EventsFixture.h"
#include "data/Embedded.h"
#include "game/events/ThreatSender.h"

using platform::Json;
using testing_support::EventsFixture;
using namespace game;

namespace {

// One sender that writes two messages at every day sequence, starting with the first.
void one_steady_sender(Content& c) {
    testing_support::quiet(c);
    ScheduledSenderContent s;
    s.id = "SenderSteady";
    s.settings.message_title = "Steady";
    s.settings.messages_text = {"one", "two", "three"};
    // The upper limits of these ranges are not reached, so 1 to 2 is a wait of exactly one day and
    // 2 to 3 is a batch of exactly two messages. This takes the chance out of the counts that the
    // tests expect.
    s.settings.frequency_min = 1;
    s.settings.frequency_max = 2;
    s.settings.quantity_min = 2;
    s.settings.quantity_max = 3;
    // Together with the limit of 2 this keeps the first wait to one day, so the first travel
    // already brings a batch.
    s.settings.delay_start = true;
    s.settings.delay_max = 2;
    c.inbox.senders.push_back(s);
}

}  // namespace

class Inbox : public EventsFixture {};

TEST_F(Inbox, DeliveryPutsTheDaysBatchOnTopAndCountsItWhileReceiptsAreNotCounted) {
    begin(11, one_steady_sender);
    EXPECT_FALSE(shown("MessageNotification"));
    travel();
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(state()["new_messages"], 2);
    EXPECT_EQ(text("MessageNotification"), "2");
    EXPECT_TRUE(tree("MessageNotification")["visible"].get<bool>());

    // A receipt skips the queue: it is in the list at once, without waiting for a day to pass.
    event([&] { city().send_lottery_message("Velquor Lotto", "a receipt"); });
    // The list runs from newest to oldest, each entry pairing the message's kind with its text.
    EXPECT_EQ(messages().front(), std::make_pair(std::string("MessageLotteryReceipt"), std::string("a receipt")));
    EXPECT_EQ(state()["new_messages"], 2) << "a receipt is not counted";

    travel();
    auto list = messages();
    // Two from the first day, one receipt and two new ones. The new batch takes places 0 and 1,
    // which moves the receipt from the front to place 2. The check is fatal because the next line
    // indexes the list.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].first, "MessageLotteryReceipt") << "the day's batch goes above every older message";
    // The inbox was not opened in between, so the second batch adds to the first: 2 and 2 make 4.
    EXPECT_EQ(state()["new_messages"], 4);
    EXPECT_EQ(text("MessageNotification"), "4");

    // Opening the inbox is what marks messages as seen: the count drops to 0 and the badge hides,
    // while the messages themselves stay in the list. Travel is blocked until the panel closes.
    press("ButtonMessage");
    EXPECT_EQ(state()["new_messages"], 0);
    EXPECT_EQ(text("MessageNotification"), "0");
    EXPECT_FALSE(tree("MessageNotification")["visible"].get<bool>());
    EXPECT_EQ(state()["back_function"], "_on_MessagesCloseButton_pressed");
    EXPECT_TRUE(tree("ButtonTravel")["disabled"].get<bool>());
    press("MessagesCloseButton");
    EXPECT_FALSE(shown("MessagePanel"));
    EXPECT_EQ(state()["back_function"], "_go_back");
    travel();
    EXPECT_EQ(text("MessageNotification"), "2") << "the count starts again after the inbox was opened";

    press("ButtonMessage");
    press("MessagesVBox/BaseMessage[0]/DeleteButton");
    // Seven messages were in the list, made up of three batches of two and the receipt, and
    // deleting one leaves six.
    EXPECT_EQ(messages().size(), 6u);
}

TEST_F(Inbox, AQueuedMessageWaitsForTheNextDeliveryAndIsCountedThen) {
    begin(12, no_threats());
    // The warning only enters the queue here. The list stays empty until the next day sequence
    // moves it over, and that is also when it is counted.
    event([&] { node<ThreatSender>("SenderBlvckShield").warn_of_raids(); });
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(inbox().queued().size(), 1u);
    travel();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].second,
              "Warning: International raids likely tomorrow. Your product is under threat of interception and seizure. We’ll alert you if "
              "a Reroute is necessary.");
    EXPECT_EQ(text("MessagesVBox/BaseMessage/MessageTitle"), "BlvckShield Security");
    EXPECT_EQ(state()["new_messages"], 1);
    travel();
    EXPECT_EQ(messages().size(), 1u) << "a day with nothing due changes nothing";
    // The inbox has not been opened since the delivery, so the earlier message still counts as
    // new.
    EXPECT_EQ(state()["new_messages"], 1);
}

TEST_F(Inbox, SenderSchedulesFollowTheirSettings) {
    begin(13, no_threats());
    Sender* fixed = nullptr;
    Sender* defaults = nullptr;
    event([&] {
        SenderSettings off;
        off.messages_text = {"never"};
        // The countdown is still drawn when the sender is created, but no day moves it, so the
        // value read below must survive four travels unchanged.
        off.auto_send = false;
        fixed = &inbox().add_sender<Sender>("SenderOff", MessageTemplate{}, off);
        SenderSettings d;
        d.messages_text = {"x"};
        // Kept out of the group, this sender is not advanced by the travels, which is why the list
        // is still empty after them. The loop further down moves it by hand.
        d.in_sender_group = false;
        defaults = &inbox().add_sender<Sender>("SenderDefaults", MessageTemplate{}, d);
    });
    const int off_countdown = fixed->days_until_send();
    // With default settings the wait is drawn from 1 to 29 days.
    EXPECT_GE(off_countdown, 1);
    EXPECT_LE(off_countdown, 29);
    for (int i = 0; i < 4; ++i) travel();
    EXPECT_EQ(state()["senders"]["SenderOff"], off_countdown) << "auto_send off: the countdown never moves";
    EXPECT_TRUE(messages().empty());

    std::set<size_t> sizes;
    std::set<int> waits;
    event([&] {
        for (int i = 0; i < 3000; ++i) {
            // Each call stands for one day and returns an empty batch until the countdown runs
            // out.
            auto batch = defaults->pass_day();
            if (batch.empty()) continue;
            sizes.insert(batch.size());
            // By the time a batch is returned the next countdown has been drawn, so this collects
            // fresh waits and not the one that just ended.
            waits.insert(defaults->days_until_send());
        }
    });
    EXPECT_EQ(sizes, (std::set<size_t>{1, 2, 3, 4})) << "quantity_max itself is never reached";
    // A set is sorted, so its first and last elements are the shortest and longest waits seen.
    // Both ends must turn up within the 3,000 days.
    EXPECT_EQ(*waits.begin(), 1);
    EXPECT_EQ(*waits.rbegin(), 29);
}

TEST_F(Inbox, ResetEmptiesTheListTicketsBetsThreatAndQueueButKeepsCountdowns) {
    begin(14, one_steady_sender);
    travel();
    travel();
    // An attack whose popup is open, a ticket, a bet and a warning still queued.
    event([&] {
        arrange().current_day = 15;
        threats().start_attack("thug");
    });
    // This travel opens the popup. The warning below is queued after it, since a travel would
    // deliver the warning and leave nothing in the queue for the reset to clear.
    travel();
    event([&] {
        arrange().lottery_tickets.push_back(LotteryTicket{1, 0, 100});
        arrange().horse_bets.push_back(HorseRacingBet{});
        node<ThreatSender>("SenderBlvckShield").warn_of_hackers();
    });
    // Taken just before the reset, so that the countdowns can be compared with those after it. The
    // fatal checks make sure there is a threat to clear.
    const Json before = state();
    ASSERT_EQ(before["threat_level"], 1);
    ASSERT_TRUE(shown("ThreatPopup"));
    event([&] { global().reset_game(); });
    const Json after = state();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(after["lottery_tickets"], Json::array());
    EXPECT_EQ(after["horse_bets"], Json::array());
    EXPECT_EQ(after["threat_level"], 0);
    EXPECT_EQ(after["new_messages"], 0);
    EXPECT_EQ(after["senders"], before["senders"]);
    EXPECT_EQ(inbox().queued().size(), 0u) << "a warning queued by the last run is not the new run's";
    EXPECT_EQ(after["under_attack"], false);
    // The steady sender kept its countdown of one day, so the new run's first travel brings its
    // two messages. A third would mean that the queued warning had survived.
    travel();
    EXPECT_EQ(messages().size(), 2u);

    // Emptying the list also works by itself, without a reset.
    event([&] { inbox().clear_messages(); });
    EXPECT_TRUE(messages().empty());
}

// Messages held as data until someone looks end a month as the messages of a player who looked every day:
// the same list with the same controls, texts, money shown, offers judged and races counted down, the
// same kept run and the same console lines.
TEST_F(Inbox, AMonthNobodyReadEndsAsAMonthReadEveryDay) {
    auto busy = [](Content& c) {
        // The month is far shorter than this, so no attack starts. Its popup would disable the
        // travel button and stop the loop.
        c.inbox.security.attack_after = 1000;
        c.inbox.race.frequency = 3;
        for (auto& s : c.inbox.senders)
            if (s.kind == "lottery") {
                // Waits of 1 or 2 days bring lotto offers often enough to meet different amounts
                // of cash.
                s.settings.frequency_min = 1;
                s.settings.frequency_max = 3;
            }
    };
    // What the two months are compared by: the message panel as read from the tree, the run as it
    // would be kept, and the console lines.
    struct Month {
        Json inbox, kept;
        std::vector<std::string> log;
    };
    // Both months use the same seed and content and press the same buttons. The daily read is the
    // only difference, so anything that differs at the end comes from when the messages were
    // looked at.
    auto play = [&](bool read_daily) {
        begin(17, busy);
        // Found once and pressed as a bot does, without a path: a path is a read of the tree.
        std::vector<engine::Control*> day = {&node<engine::Control>("ButtonTravel"), &node<engine::Control>("TravelButton1")};
        std::vector<engine::Control*> closers = {&node<engine::Control>("LotteryPopup/LotteryCloseButton"),
                                                 &node<engine::Control>("HorseRacePopup/ButtonCloseRace")};
        for (int d = 1; d < 24; ++d) {
            // Cash and tiers move, so offers and races arriving on different days are judged differently.
            event([&] {
                // Cash climbs from 81,000 on the first pass to 1,423,000 on the last. The tier is
                // 0 for passes 1 to 8, 1 for 9 to 17 and 2 from 18 on, so the month meets all
                // three.
                arrange().cash = 20000 + int64_t{d} * 61000;
                arrange().reward_tier = d / 9;
                global().update_money_group_ui();
            });
            // Reading the list has the waiting messages drawn up now, under today's cash and tier;
            // the other month leaves them until the end.
            if (read_daily) tree("MessagesVBox");
            // An empty answer means that the press was accepted, so a blocked travel shows up on
            // the day it happens.
            for (engine::Control* c : day) EXPECT_EQ(driver->act_quietly("press", *c), "");
            for (engine::Control* c : closers)
                if (c->is_visible_in_tree()) driver->act_quietly("press", *c);
        }
        Month m;
        // The log is copied before the panel is read, so lines written by that last read cannot
        // enter the comparison.
        m.log = log();
        m.inbox = tree("BaseCity/MessagePanel");
        m.kept = global().kept_run();
        return m;
    };
    const Month daily = play(true);
    const Month unread = play(false);
    // Without races and lotto offers the comparisons below could pass on a month that had nothing
    // to judge, so both must be present.
    EXPECT_NE(daily.inbox.dump().find("MessageHorseRacing"), std::string::npos) << "the month should bring races";
    EXPECT_NE(daily.inbox.dump().find("MessageLottery"), std::string::npos) << "and lotto offers";
    EXPECT_EQ(unread.inbox, daily.inbox);
    EXPECT_EQ(unread.kept, daily.kept);
    EXPECT_EQ(unread.log, daily.log);
}

TEST(InboxContentCheck, ABadInboxFileStopsStartUpWithTheFieldAtFault) {
    auto base = platform::parse_json(*data::embedded_file("inbox.json"));
    ASSERT_TRUE(base);
    // Each case damages one thing in a good file and names the start of the error it must give:
    // the file, the path of the field and the rule it breaks.
    const std::pair<std::function<void(platform::Json&)>, std::string> cases[] = {
        {[](platform::Json& j) { j["senders"][0]["messages_text"] = platform::Json::array(); },
         "inbox.json: senders[0].messages_text: needs at least 1"},
        {[](platform::Json& j) { j["senders"][0]["messages_text"] = "poems"; },
         "inbox.json: senders[0].messages_text: \"poems\" is not a list"},
        {[](platform::Json& j) { j["messages_text"]["mom"] = platform::Json::array(); }, "inbox.json: messages_text.mom: needs at least 1"},
        {[](platform::Json& j) {
             j["race"]["horse_names"] = {"A", "B", "C", "D"};
         },
         "inbox.json: race.horse_names: needs at least 5 entries, has 4"},
        {[](platform::Json& j) {
             // The fifth name repeats the first, and the error points at the later one, index 4.
             j["race"]["horse_names"] = {"A", "B", "C", "D", "A"};
         },
         "inbox.json: race.horse_names[4]: \"A\" is used twice"},
        {[](platform::Json& j) { j["race"]["placements"].erase(4); },
         "inbox.json: race.placements: needs at least 5 entries, has 4"},
        {[](platform::Json& j) { j["race"]["placements"].push_back("6th"); },
         "inbox.json: race.placements: needs one word for each of the 5 placements"},
        {[](platform::Json& j) { j["race"]["placements"][4] = "1st"; }, "inbox.json: race.placements[4]: \"1st\" is used twice"},
        {[](platform::Json& j) { j["race"]["cups"][1]["max_bet"] = 1000; }, "inbox.json: race.cups[1].max_bet: must be above min_bet"},
        {[](platform::Json& j) { j["race"]["cups"].push_back(j["race"]["cups"][2]); },
         "inbox.json: race.cups: needs one cup for each of the 3 reward tiers"},
        {[](platform::Json& j) { j["lotto"].push_back(j["lotto"][2]); }, "inbox.json: lotto: needs one lotto for each of the 3 reward tiers"},
        {[](platform::Json& j) { j["lotto"][1]["tickets"].erase(0); }, "inbox.json: lotto[1].tickets: needs at least 3 entries, has 2"},
        {[](platform::Json& j) { j["lotto"][2]["tickets"][1]["prize_high"] = 10000; },
         "inbox.json: lotto[2].tickets[1].prize_high: must be above prize_low"},
        {[](platform::Json& j) { j["lotto"][0]["tickets"][2]["price"] = 0; }, "inbox.json: lotto[0].tickets[2].price: must be at least 1"},
        {[](platform::Json& j) { j["security"]["suspicious_locations"] = platform::Json::array(); },
         "inbox.json: security.suspicious_locations: needs at least 1"},
        {[](platform::Json& j) { j["senders"][1]["frequency_max"] = 1; },
         "inbox.json: senders[1].frequency_max: must be above frequency_min"},
        {[](platform::Json& j) { j["senders"][1]["quantity_min"] = 0; }, "inbox.json: senders[1].quantity_min: must be at least 1"},
        {[](platform::Json& j) { j["senders"][1]["id"] = "SenderHorseRacing"; },
         "inbox.json: senders[1].id: \"SenderHorseRacing\" is taken"},
        {[](platform::Json& j) { j["senders"][3]["id"] = "SenderSpam"; }, "inbox.json: senders[3].id: \"SenderSpam\" is taken"},
        {[](platform::Json& j) { j["senders"][0]["kind"] = "carrier pigeon"; }, "inbox.json: senders[0].kind: must be"},
        {[](platform::Json& j) { j["race"]["delay"] = 1; }, "inbox.json: race.delay: must be at least 2"},
        {[](platform::Json& j) { j["security"]["thug_offer"] = "Pay up, $price"; }, "inbox.json: security.thug_offer: must contain {price}"},
        {[](platform::Json& j) { j["race"].erase("receipt_won"); }, "inbox.json: race.receipt_won: missing"},
        {[](platform::Json& j) { j["security"]["intercepted"] = "You lost {units}"; }, "inbox.json: security.intercepted: must contain {item}"},
        {[](platform::Json& j) { j["race"]["days_left"] = "You have days left in the {cup}."; }, "inbox.json: race.days_left: must contain {days}"},
        {[](platform::Json& j) { j["texts"]["lottery_receipt"] = "Your ticket won ${winnings}."; },
         "inbox.json: texts.lottery_receipt: must contain {cost}"},
    };
    for (const auto& [spoil, error] : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        platform::Json j = *base;
        spoil(j);
        const std::string text = j.dump();
        // Only the inbox file is replaced; the others come from the embedded data, so an error can
        // come only from the damage. An unknown name gives no text.
        auto result = load_content([&](std::string_view name) -> std::optional<std::string> {
            if (name == "inbox.json") return text;
            auto f = data::embedded_file(name);
            return f ? std::optional<std::string>(std::string(*f)) : std::nullopt;
        });
        EXPECT_FALSE(result.content) << error;
        // Only the beginning is compared, so an expected error may stop early, as the one for the
        // sender's kind does at "must be".
        EXPECT_EQ(result.error.substr(0, error.size()), error);
    }
    // The untouched files must load, otherwise the failures above would prove nothing.
    EXPECT_TRUE(load_embedded_content().content) << load_embedded_content().error;
}
