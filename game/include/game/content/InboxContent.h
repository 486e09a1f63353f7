#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace game {

class DataValue;
class JsonReader;

// Settings of a scheduled sender, as the screen definition gives them.
struct SenderSettings {
    std::string message_title;
    std::vector<std::string> messages_text;
    int frequency_min = 1;
    int frequency_max = 30;
    int quantity_min = 1;
    int quantity_max = 5;
    int delay_max = 5;
    bool delay_start = false;
    bool auto_send = true;
    bool in_sender_group = true;
};

// One scheduled sender of the inbox.
struct ScheduledSenderContent {
    std::string id;              // the sender's node name
    std::string kind = "plain";  // "plain" messages or "lottery" offers
    SenderSettings settings;
};

// The security firm's sender and the threat popup's captions.
struct SecurityContent {
    // The rules of attacks: no roll before this day is passed, the chance's rise after each lost roll,
    // and the price of a paid response.
    int attack_after = 10;
    double attack_chance_step = 0.075;
    int64_t bribe_amount = 10000;
    std::string message_title;
    std::vector<std::string> suspicious_locations;
    std::string popup_title, bribe_caption, hide_caption, hacked_caption, diy_caption, close_caption, disclaimer;
    std::string not_enough_cash;  // why the paid answers are dimmed
    std::string close_unanswered;  // why the close control is dimmed while the alert waits
    // The offers ({price}), the outcomes ({amount} where money is lost or kept) and the warnings ({place}).
    std::string thug_offer, hacker_offer, thanks, one_percent;
    std::string reroute_pro_saved, reroute_basic_saved, lockdown_pro_saved, lockdown_pro_failed, lockdown_basic_saved,
        lockdown_basic_failed;
    std::string hacker_warning, raid_warning;
    // The police interception's reports: nothing held, {units} of {item} lost, {units} of {item} kept.
    std::string intercepted_none, intercepted, interception_avoided;
};

// A race's cup for one reward tier, and the bets it takes.
struct RaceCup {
    std::string name;
    int64_t min_bet = 0, max_bet = 0;
};

// The race invitation sender, and the static texts of the invitation and the race popup.
struct RaceContent {
    static constexpr size_t HORSES = 5;  // on a race's buttons, and so its places

    std::vector<RaceCup> cups;  // one for each reward tier, the lowest first
    std::string message_title;
    std::vector<std::string> messages_text;
    std::vector<std::string> horse_names;
    int frequency = 7;
    int delay = 7;
    bool auto_send = true;
    std::string betting_title, confirm_caption, cancel_caption, cash_caption, debt_caption;
    std::string popup_title, popup_close;
    // The race receipt: {horse}, {placement}, {stake}, {cup} and, when won, {winnings}.
    std::string receipt_title, receipt_lost, receipt_won;
    // The race popup: the caption before the amount, and one line per place, the best first.
    std::string won_caption, lost_caption;
    std::vector<std::string> results;
    std::vector<std::string> placements;  // a place's word, the best first

    // The word for a place, 1 to HORSES; empty for a bet not raced yet (place 0).
    const std::string& placement(int place) const;
    // The place a word names, 0 for the empty word, -1 for a word that names none.
    int place_of(const std::string& word) const;
    // The invitation's body as the days pass ({cup}, {days}), the bet popup ({stake}, {horse}, {cup})
    // and the invitation once a bet is placed.
    std::string days_left_one, days_left, last_chance, closed, bet_offer, bet_stake, bet_placed;
    std::string no_cash;  // the bet popup's refusal when cash does not reach the cup's smallest bet
    std::string not_enough_cash;  // why its Confirm is dimmed then
};

// One lotto ticket: its button's caption, its price, and the range its prize is drawn from (truncated,
// in [prize_low, prize_high)).
struct LottoTicket {
    std::string caption;
    int64_t price = 0;
    int64_t prize_low = 0, prize_high = 0;
};

// The lotto of one reward tier: its name and its tickets by size, small, medium and large.
struct LottoTier {
    std::string name;
    std::vector<LottoTicket> tickets;
};

// The lotto offers' tables, one per reward tier, the lowest first.
struct LottoContent {
    static constexpr int TICKET_SIZES = 3;  // a ticket's size runs from 1 (small) to 3 (large)
    static constexpr bool valid_size(int size) { return size >= 1 && size <= TICKET_SIZES; }

    std::vector<LottoTier> tiers;

    // A tier outside the reward tiers reads as the first; the size must be valid.
    const LottoTier& tier(int tier) const;
    const LottoTicket& ticket(int tier, int size) const { return this->tier(tier).tickets[static_cast<size_t>(size - 1)]; }
};

// Static texts of the lottery offer, the confirmation popups and the lottery popup.
struct InboxTexts {
    std::string delete_caption;      // the delete control of a plain message
    std::string show_popup_caption;  // opens a message's delete confirmation
    std::string confirm_delete_text, confirm_delete_caption, confirm_keep_caption;
    std::string lottery_popup_title, lottery_popup_text, lottery_popup_close;
    std::string lottery_receipt_title, lottery_receipt;  // {cost}, {winnings}, {lotto}
    std::string lottery_purchased;                       // the offer once bought: {lotto}, {price}
    std::string lottery_closed;                          // why an offer sells nothing on the last day
    std::string not_enough_cash;                         // why a ticket's button is dimmed
    std::string inbox_title, inbox_close;
    std::string inbox_empty;  // under an empty list, saying what fills it
};

struct InboxContent {
    // The text store MessagesText: mom, spam, no_harmony, craigbay, thug_threats, hacker_threats.
    std::map<std::string, std::vector<std::string>> messages_text;
    std::vector<ScheduledSenderContent> senders;  // in the order the daily delivery asks them
    SecurityContent security;
    RaceContent race;
    LottoContent lotto;
    InboxTexts texts;
};

// Reads and checks inbox.json; a fault is left in the reader.
bool load_inbox(const DataValue& root, JsonReader& r, InboxContent& out);

}  // namespace game
