// Lotto tickets and horse bets: paid when bought, settled at later day changes, oldest first.
#include "game/run/Global.h"

#include "engine/SceneTree.h"
#include "game/events/LotteryTables.h"
#include "game/events/MessageLottery.h"
#include "game/market/BaseCity.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

namespace {

// The text is stored on the bet and later read by the receipt; the two numbers bound the random
// multiplier.
struct Placement {
    const char* text;
    double low, high;  // multiplier of the stake
};
// Ordered by place, since get_race_winnings picks the entry at p - 1. For a stake of 100, second
// place pays 200 to 500 and fourth 25 to 90.
constexpr Placement PLACEMENTS[] = {{"1st", 7.5, 12.5}, {"2nd", 2.0, 5.0}, {"3rd", 0.9, 2.0}, {"4th", 0.25, 0.9}, {"5th", 0.0, 0.0}};

}  // namespace

// Takes the price and queues the ticket together, or does neither. Cash equal to the price is
// enough and leaves 0.
bool Global::lottery_ticket_purchased(const LotteryTicket& ticket) {
    bool bought = false;
    if (cash >= ticket.get_ticket_price()) {
        cash -= ticket.get_ticket_price();
        update_money_group_ui();
        lottery_tickets.push_back(ticket);
        bought = true;
    } else {
        _console.print("No Lottery Ticket was purchased.");
    }
    // Sent after a refusal as well, so the buttons match the cash in either case.
    _tree.call_group<MessageLottery>("lottery_message", [](MessageLottery& m) { m.update_buttons(); });
    return bought;
}

int64_t Global::process_lottery_ticket() {
    if (lottery_tickets.empty()) {
        _console.print("No lottery ticket to draw.");
        return 0;
    }
    // A copy, so it does not depend on the queue entry, which is erased after the draw. Erasing at
    // the front keeps the oldest ticket next.
    const LotteryTicket ticket = lottery_tickets.front();
    const int64_t prize = get_lottery_reward(ticket.get_ticket_size(), ticket.get_ticket_tier());
    lottery_tickets.erase(lottery_tickets.begin());
    return prize;
}

int64_t Global::get_lottery_reward(int ticket_size, int tier) {
    _random.randomize();
    // Tested before the size is used for the table lookup. Such a ticket pays 0 and is still taken
    // off the queue by process_lottery_ticket.
    if (!lotto::valid_size(ticket_size)) {
        _console.print("Ticket size out of range :" + std::to_string(ticket_size));
        return 0;
    }
    const lotto::PrizeRange range = lotto::prize_range(tier, ticket_size);
    const int64_t prize = _random.trunc_uniform(static_cast<double>(range.low), static_cast<double>(range.high));
    cash += prize;
    update_money_group_ui();
    send_lottery_reciept(lotto::price(tier, ticket_size), tier, prize);
    return prize;
}

void Global::send_lottery_reciept(int64_t ticket_cost, int tier, int64_t winnings) {
    const std::string body =
        "Your $" + comma_sep(ticket_cost) + " ticket won $" + comma_sep(winnings) + " in the " + std::string(lotto::name(tier)) + ".";
    if (BaseCity* c = city.get()) c->send_lottery_message("Velquor Lotto", body);
}

// The stake leaves the cash at once and returns just as part of later winnings; the whole cash may
// be staked.
bool Global::horse_racing_bet_placed(const HorseRacingBet& bet) {
    // A stake below a dollar is no bet; the slider never offers one.
    if (bet.get_bet_amount() < 1 || cash < bet.get_bet_amount()) {
        _console.print("No Horse Racing Bet was placed.");
        return false;
    }
    cash -= bet.get_bet_amount();
    update_money_group_ui();
    horse_bets.push_back(bet);
    return true;
}

// Changes state as well as answering: a waiting oldest bet loses one day per call, so one with 1
// day left gives false now and true next time. Bets behind it do not count down meanwhile.
bool Global::is_race_day() {
    if (horse_bets.empty()) return false;
    HorseRacingBet& oldest = horse_bets.front();
    if (oldest.get_days_until_race() <= 0) return true;
    oldest.set_days_until_race(oldest.get_days_until_race() - 1);
    return false;
}

HorseRacingBet Global::process_horse_bet() {
    if (horse_bets.empty()) {
        _console.print("No horse bet to race.");
        return {};
    }
    HorseRacingBet bet = get_race_winnings(horse_bets.front());
    // Needed here, as get_race_winnings adds the cash without refreshing the labels.
    update_money_group_ui();
    horse_bets.erase(horse_bets.begin());
    send_horse_bet_receipt(bet);
    return bet;
}

HorseRacingBet Global::get_race_winnings(HorseRacingBet bet) {
    // The race has a generator of its own. It is seeded from the game's generator rather than the
    // clock, so that a seeded run replays its races too.
    _random.randomize();
    platform::Random race(_random.next_u64());
    const auto p = race.int_inclusive(1, 5);
    _console.print(std::to_string(p));
    const Placement& placement = PLACEMENTS[p - 1];
    int64_t winnings = 0;
    // The return includes the stake: 100 at 2.5 pays 250. The cast cuts fractions, so 15 at 0.5
    // pays 7. Fifth place skips the draw and keeps 0.
    if (p <= 4) winnings = static_cast<int64_t>(static_cast<double>(bet.get_bet_amount()) * race.uniform(placement.low, placement.high));
    bet.set_bet_placement(placement.text);
    bet.set_bet_winnings(winnings);
    cash += winnings;
    return bet;
}

void Global::send_horse_bet_receipt(const HorseRacingBet& bet) {
    std::string body;
    // Compares with the wording of the last PLACEMENTS entry. If that text changes, this one has
    // to change with it, or a lost bet gets the winner's receipt.
    if (bet.get_bet_placement() == "5th")
        body = bet.get_bet_horse_name() + " took " + bet.get_bet_placement() + " place. You lost $" + comma_sep(bet.get_bet_amount()) +
               " in the Fontucky Derby " + bet.get_bet_cup_name() + ".";
    else
        body = bet.get_bet_horse_name() + " took " + bet.get_bet_placement() + " place. Your $" + comma_sep(bet.get_bet_amount()) +
               " bet won $" + comma_sep(bet.get_bet_winnings()) + " in the Fontucky Derby " + bet.get_bet_cup_name() + ".";
    // With no city the receipt is dropped, though the winnings are already paid.
    if (BaseCity* c = city.get()) c->send_horse_racing_message("Fontucky Derby", body);
}

}  // namespace game
