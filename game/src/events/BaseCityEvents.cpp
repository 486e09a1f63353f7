// The city screen's side of the inbox and its events: which senders exist, the threat, lottery and race
// popups, and the steps of the day sequence that drive them.
#include "game/market/BaseCity.h"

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

// Must run before _run_day_events, which uses the three popup pointers set at the end of this
// function without testing them.
void BaseCity::_build_events(const Content& content) {
    const InboxContent& inbox = content.inbox;
    // Templates outlive nothing they capture: the content lives as long as the game.
    const InboxTexts* texts = &inbox.texts;
    const RaceContent* race = &inbox.race;
    // Captured by value below: the templates are kept by the panel and its senders after this
    // function's locals are gone.
    const std::string delete_caption = texts->delete_caption;
    MessageTemplate plain = [delete_caption] { return std::make_unique<BaseMessage>("BaseMessage", delete_caption); };
    message_panel->lottery_receipt = [delete_caption] { return std::make_unique<BaseMessage>("MessageLotteryReceipt", delete_caption); };
    message_panel->horse_racing_receipt = [delete_caption] {
        return std::make_unique<BaseMessage>("MessageHorseRacingReceipt", delete_caption);
    };

    message_panel->add<MessagesText>(inbox.messages_text);
    // Only "lottery" gets a sender and a template of its own; any other kind becomes a plain
    // Sender that makes BaseMessages.
    for (const ScheduledSenderContent& s : inbox.senders) {
        if (s.kind == "lottery")
            message_panel->add_sender<SenderLottery>(
                s.id, [texts] { return std::make_unique<MessageLottery>(*texts); }, s.settings);
        else
            message_panel->add_sender<Sender>(s.id, plain, s.settings);
    }
    // Built here rather than taken from the scheduled list: only the title comes from the content,
    // and both automatic sending and group membership are switched off.
    SenderSettings security;
    security.message_title = inbox.security.message_title;
    security.auto_send = false;
    security.in_sender_group = false;
    message_panel->add_sender<ThreatSender>("SenderBlvckShield", plain, security, inbox.security.suspicious_locations);
    message_panel->add_sender<SenderHorseRacing>([race, texts] { return std::make_unique<MessageHorseRacing>(*race, *texts); }, *race);

    threat_popup = &add<ThreatHandler>(inbox.security);
    lottery_popup = &add<LotteryPopup>(inbox.texts);
    horse_race_popup = &add<HorseRacePopup>(inbox.race);
}

// Runs one day's events in a fixed order: listeners, threat, lottery tickets, race. The cash check
// comes last, so it sees the run after tickets and bet have been settled.
void BaseCity::_run_day_events() {
    auto& g = services(*this).global;
    tree()->call_group<DayListener>("horse_message", [](DayListener& m) { m.next_day(); });
    threat_popup->check_for_threat();
    if (!g.lottery_tickets.empty()) {
        const int64_t winnings = g.process_lottery_ticket();
        // The amount is set before the popup is shown, so it never opens with the previous result.
        lottery_popup->set_win_amount(winnings);
        lottery_popup->connect_close_button();
        lottery_popup->popup_centered();
    }
    // Both conditions are needed: a bet placed ahead of its race is left alone until race day, and
    // a race day without a bet shows nothing.
    if (!g.horse_bets.empty() && g.is_race_day()) {
        const HorseRacingBet bet = g.process_horse_bet();
        horse_race_popup->show_race_results(bet);
    }
    threat_popup->check_cash();
}

void BaseCity::send_lottery_message(const std::string& title, const std::string& body) { message_panel->add_lotto_message(title, body); }

void BaseCity::send_horse_racing_message(const std::string& title, const std::string& body) {
    message_panel->add_horse_racing_message(title, body);
}

}  // namespace game
