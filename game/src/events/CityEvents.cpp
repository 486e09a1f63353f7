/*
 * Connects the inbox and the city screen to the threat, lottery and race events. The constructor
 * registers message templates and senders with the inbox, then adds three popups to the city, each
 * later one holding references to those before it. run_day settles the day's events through them
 * in a fixed order and may leave several open at once, the race on top. The remaining methods pass
 * a resumed offer to the threat popup or clear all three for a new run.
 */
#include "game/events/CityEvents.h"

#include "engine/SceneTree.h"
#include "game/Calls.h"
#include "game/Services.h"
#include "game/events/HorseRacePopup.h"
#include "game/events/LotteryPopup.h"
#include "game/events/MessageHorseRacing.h"
#include "game/events/MessageLottery.h"
#include "game/events/SenderHorseRacing.h"
#include "game/events/SenderLottery.h"
#include "game/events/ThreatHandler.h"
#include "game/events/ThreatSender.h"
#include "game/inbox/MessagePanel.h"
#include "game/inbox/MessagesText.h"
#include "game/run/Global.h"

namespace game {

CityEvents::CityEvents(engine::Control& city, MessagePanel& inbox, const InboxContent& content) : _city(city), _inbox(inbox) {
    // Templates outlive nothing they capture: the content lives as long as the game.
    const InboxTexts* texts = &content.texts;
    const RaceContent* race = &content.race;
    const LottoContent* lotto = &content.lotto;
    // The templates capture this by value, since the inbox keeps them after the constructor's
    // locals are gone.
    const std::string delete_caption = texts->delete_caption;
    MessageTemplate plain = [delete_caption] { return std::make_unique<BaseMessage>("BaseMessage", delete_caption); };
    inbox.set_receipts([delete_caption] { return std::make_unique<BaseMessage>("MessageLotteryReceipt", delete_caption); },
                       [delete_caption] { return std::make_unique<BaseMessage>("MessageHorseRacingReceipt", delete_caption); });

    // A template is registered under the name its message carries: plain builds a BaseMessage
    // named "BaseMessage", and MessageHorseRacing gives its base that same name. Keep the two
    // strings equal.
    inbox.add_kind("BaseMessage", plain);
    inbox.add_kind("MessageLottery", [texts, lotto] { return std::make_unique<MessageLottery>(*texts, *lotto); });
    inbox.add_kind("MessageHorseRacing", [race, texts] { return std::make_unique<MessageHorseRacing>(*race, *texts); });
    inbox.add<MessagesText>(content.messages_text);
    for (const ScheduledSenderContent& s : content.senders) {
        if (s.kind == "lottery")
            inbox.add_sender<SenderLottery>(
                s.id, [texts, lotto] { return std::make_unique<MessageLottery>(*texts, *lotto); }, s.settings);
        else
            inbox.add_sender<Sender>(s.id, plain, s.settings);
    }
    SenderSettings security;
    security.message_title = content.security.message_title;
    security.auto_send = false;
    security.in_sender_group = false;
    // The returned sender is passed to ThreatHandler below, so it has to be added before the popup
    // is built.
    auto& warnings = inbox.add_sender<ThreatSender>("SenderBlvckShield", plain, security, content.security);
    inbox.add_sender<SenderHorseRacing>([race, texts] { return std::make_unique<MessageHorseRacing>(*race, *texts); }, *race);

    // The order is forced by the references: the lottery popup takes the threat popup, and the
    // race popup takes both.
    _threat = &city.add<ThreatHandler>(content.security, warnings);
    _lottery = &city.add<LotteryPopup>(content.texts, *_threat);
    _race = &city.add<HorseRacePopup>(content.race, *_lottery, *_threat);
}

void CityEvents::run_day() {
    auto& g = services(_city).global;
    _city.tree()->call_group<DayListener>("horse_message", [](DayListener& m) { m.next_day(); });
    _inbox.pass_day();
    _threat->check_for_threat();
    // On a day with a threat, a ticket and a race, all three popups open in that order and the
    // race takes the back action last. Closing it returns the action to the lottery, and closing
    // that returns it to the threat.
    if (!g.lottery_tickets().empty()) {
        const int64_t winnings = g.process_lottery_ticket();
        _lottery->set_win_amount(winnings);
        _lottery->connect_close_button();
        _lottery->popup_centered();
    }
    if (!g.horse_bets().empty() && g.is_race_day()) {
        const HorseRacingBet bet = g.process_horse_bet();
        _race->show_race_results(bet);
    }
    // Comes last, so the check sees the run after tickets and bet have been settled.
    _threat->check_cash();
}

bool CityEvents::resume_offer() { return _threat->resume_offer(); }

void CityEvents::reset_for_new_run() {
    // Results of the last run's days are not the new run's.
    _threat->reset_for_new_run();
    // Hidden directly, not through the close handlers, so the back action is not passed on to a
    // popup beneath.
    _lottery->hide();
    _race->hide();
}

}  // namespace game
