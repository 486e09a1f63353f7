/*
 * Holds the numbers of a run (cash, debt, stock, prices, day, lottery tickets, horse bets) and the
 * file an interrupted run is resumed from. Trades, bets and day changes alter the numbers and have
 * the money labels redrawn; once the tree settles, a changed run is written as one sealed text.
 * Resuming takes two steps in fixed order: load_kept_run checks the file and takes its numbers,
 * then ready_global hands the screens their parts and puts the random generator back. Tickets and
 * bets wait in queues that are settled from the front.
 */
#include "game/run/Global.h"

#include <cmath>

#include "engine/SceneTree.h"
#include "game/Calls.h"
#include "game/Services.h"
#include "platform/AccountClient.h"
#include "platform/Console.h"
#include "platform/DataDir.h"
#include "game/content/Content.h"
#include "game/content/Fill.h"
#include "game/content/RewardTiers.h"
#include "game/run/RunSave.h"
#include "engine/NodePath.h"
#include "game/run/TextRules.h"
#include "platform/Random.h"

namespace game {

using engine::NodeRef;

Global::Global(engine::SceneTree& tree, Front& front, platform::Random& random, platform::Console& console)
    : _tree(tree), _front(front), _random(random), _console(console) {
    // Kept once every call of the event that changed it has run, so the file never holds half a day.
    tree.settled.connect([this] {
        // While _keep_held is set the change stays flagged, so a later settling still writes it.
        if (_run_changed && !_keep_held) keep_run();
    });
}

std::vector<MarketRow*> Global::_rows() const { return _tree.members_as<MarketRow>("item"); }

int64_t Global::held(const std::string& item_name) const {
    auto it = _inventory.find(item_name);
    return it == _inventory.end() ? 0 : it->second;
}

// An unpriced item reads as 0 here and so adds nothing to stock_value; price_history asks
// has_price first, to tell a missing price from a price of 0.
int64_t Global::price(const std::string& item_name) const {
    auto it = _item_prices.find(item_name);
    return it == _item_prices.end() ? 0 : it->second;
}

// Closed days before the current one come first, then today's live price. A day without a price
// for the item is skipped, so positions are not day numbers: an item priced on days 1 and 3, asked
// on day 4 with a price for today, gives three entries.
std::vector<int64_t> Global::price_history(const std::string& item_name) const {
    std::vector<int64_t> prices;
    for (const DayRecord& d : _history.days()) {
        if (d.day == _current_day) break;  // today's comes from today's list, closed or not
        const int64_t* price = d.prices.find(item_name);
        if (d.closed && price) prices.push_back(*price);
    }
    if (has_price(item_name)) prices.push_back(price(item_name));
    return prices;
}

int64_t Global::stock_value() const {
    int64_t total = 0;
    for (const auto& [name, units] : _inventory) total += units * price(name);
    return total;
}

// Needs the screens in the tree already, as rows, run parts and the city are looked up there. It
// comes after load_kept_run when a run is resumed, because the parts kept by that call are loaded
// here.
void Global::ready_global() {
    // Each row recorded its starting price when it was built; here the run learns which row shows what.
    for (MarketRow* row : _rows()) _drugs[row->row_item_name()] = NodeRef<MarketRow>(row);
    update_money_group_ui();
    _resume_kept_parts();
    if (CityScreen* c = _front.city())
        _tree.call_group<CityListener>("item", [ref = NodeRef<CityScreen>(c)](CityListener& row) {
            // Looked up again at delivery: the group call is queued, and the city may have gone in
            // the meantime.
            if (CityScreen* city = ref.get()) row.set_city(*city);
        });
}

void Global::record_price(const std::string& item_name, int64_t price) { _item_prices[item_name] = price; }

// Shortcut for a caller that holds an address from price_slot: with a matching version the price
// is written without a lookup by name. A null address or a different version takes the ordinary
// way, because replacing the whole map leaves earlier addresses dangling.
void Global::record_price(const int64_t* slot, uint64_t version, const std::string& item_name, int64_t price) {
    // The place is one of this run's own entries (price_slot handed it out), so it may be written.
    if (slot && version == prices_version())
        *const_cast<int64_t*>(slot) = price;
    else
        record_price(item_name, price);
}

// Adding other items leaves the address valid, since map entries do not move; replacing the map
// does not, so the caller has to keep prices_version beside it. Null means that the item has no
// price yet.
const int64_t* Global::price_slot(const std::string& item_name) const {
    auto it = _item_prices.find(item_name);
    return it == _item_prices.end() ? nullptr : &it->second;
}

void Global::next_day() {
    // The finished day is recorded while the day number, prices and debt are still its own. Moved
    // below the next steps, the entry would carry the new number or the grown debt.
    _history.close_day(_current_day, _cash, stock_value(), _debt, _item_prices, prices_version());
    _changed();
    _current_day += 1;
    // Past the largest amount of money the debt stays there: converting a larger real is undefined.
    const double grown = INTEREST * static_cast<double>(_debt);
    constexpr double LIMIT = 9223372036854775807.0;  // 2^63, the first real past INT64_MAX
    // The cast cuts the fraction, so 1098.9 becomes 1098. Both bounds are tested before it, and a
    // product of exactly 2^63 already yields INT64_MAX.
    _debt = grown >= LIMIT ? INT64_MAX : grown <= -LIMIT ? INT64_MIN : static_cast<int64_t>(grown);
    // The city's day sequence is queued first, so it still sees yesterday's prices.
    _tree.call_group<DayListener>("city", [](DayListener& c) { c.next_day(); });
    _tree.call_group<MarketRow>("item", [](MarketRow& row) { row.next_day(); });
    // The interest changed the debt: every money label hears of it, as of any other change.
    update_money_group_ui();
    _front.close_current_item();
}

void Global::reset_game() {
    _forget_kept_run();
    // keep_run writes nothing while this is set; clearing it lets the new run be kept.
    _run_unkept = false;
    ++_run_number;
    _finished = false;
    _history.clear();
    // The ledger empties before the rows redraw, so that they show no holding; they then draw their
    // new starting prices in tree order.
    _inventory.clear();
    for (MarketRow* row : _rows()) row->reset_item();
    _current_day = 1;
    _reward_tier = 0;
    _item_level = 0;
    _cash = _starting_cash;
    _debt = _starting_debt;
    _final_score = 0;
    if (CityScreen* c = _front.city()) c->reset_for_new_run();
    update_money_group_ui();
    _tree.call_group<InboxMessage>("message", [](InboxMessage& m) { m.delete_message(); });
    // Tickets and bets still outstanding are dropped without payout or refund.
    _lottery_tickets.clear();
    _horse_bets.clear();
    _front.close_current_item();
}

// Raises the tier by at most one per call, and the cash must exceed the threshold, not just reach
// it. A sale that passes two thresholds at once gains one tier now, and a later sale can gain the
// other. Spending cash does not lower the tier here. The first test also keeps the index inside
// the table.
void Global::check_reward_level() {
    if (_reward_tier < HIGHEST_REWARD_TIER && _cash > REWARD_TIER_CASH[static_cast<size_t>(_reward_tier) + 1]) ++_reward_tier;
}

void Global::update_money_group_ui() {
    _tree.call_group<MoneyUi>("money_ui", [](MoneyUi& m) { m.update_money_ui(); });
}

// All or nothing: the cash must cover the total and the new holding must stay within MAX_QUANTITY.
// Both bounds may be met exactly, so with 300 in cash three units at 100 go through and leave 0.
bool Global::buy_item(const std::string& item_name, int64_t item_price, int64_t item_quantity) {
    const int64_t total = item_price * item_quantity;
    const int64_t entry = held(item_name);
    if (total <= _cash && entry + item_quantity <= MAX_QUANTITY) {
        _cash -= total;
        _changed();
        update_money_group_ui();
        _inventory[item_name] = entry + item_quantity;
        if (_console.wanted()) _console.print("Purchased " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(total));
        // Comes after cash and ledger are both up to date, because check_level may itself sell
        // stock.
        if (District* d = _front.district()) d->check_level();
        return true;
    }
    // A refused purchase leaves the ledger as it was: no entry is created for it.
    if (_console.wanted()) _console.print("Could not afford to buy " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(total));
    return false;
}

// Refuses to sell more than is held, and an item without an entry counts as not held. The cash is
// raised before check_level and check_reward_level run, so that the tier is judged by the balance
// after the sale.
bool Global::sell_item(const std::string& item_name, int64_t item_price, int64_t item_quantity) {
    auto entry = _inventory.find(item_name);
    if (entry == _inventory.end() || entry->second < item_quantity) return false;
    entry->second -= item_quantity;
    const int64_t proceeds = item_price * item_quantity;
    _cash += proceeds;
    _changed();
    update_money_group_ui();
    if (_console.wanted()) _console.print("Sold " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(proceeds));
    if (District* d = _front.district()) d->check_level();
    check_reward_level();
    // check_level may have sold other stock meanwhile; look the entry up again.
    entry = _inventory.find(item_name);
    // An entry sold down to 0 is dropped, so that _random_ledger_entry cannot draw it later.
    if (entry != _inventory.end() && entry->second < 1) _inventory.erase(entry);
    return true;
}

int64_t Global::check_inventory_value() {
    // The ledger's few entries, each counted when a row of the market shows it (every item name is
    // one row's): the same sum as over the rows, without a lookup per row on every trade.
    int64_t total = 0;
    for (const auto& [name, units] : _inventory) {
        auto known = _drugs.find(name);
        const MarketRow* row = known == _drugs.end() ? nullptr : known->second.get();
        // A known row that has left the tree is treated like an unknown one, and the group is
        // searched for a row with the same name. If none is found, the units add nothing to the
        // total.
        if (!row || !row->is_inside_tree()) {
            // Rows the run has not been told of (a screen built on its own): found the long way.
            row = nullptr;
            for (const MarketRow* r : _rows())
                if (r->row_item_name() == name) row = r;
        }
        if (row) total += units * price(name);
    }
    if (_console.wanted()) _console.print("Inventory value $" + std::to_string(total));
    return total;
}

// Needs a ledger with at least one entry, as front() of an empty list is undefined; loose_drugs
// and check_saved_drugs both test for that before calling. The choice comes from the game's
// generator, so a call moves that generator on.
std::string Global::_random_ledger_entry() {
    std::vector<std::string> names;
    for (const auto& [name, units] : _inventory) names.push_back(name);
    _random.shuffle(names);
    return names.front();
}

// Takes part of one randomly chosen holding and returns the message text that tells of it. With an
// empty ledger nothing is drawn or changed, and the text for that case is returned.
std::string Global::loose_drugs() {
    const SecurityContent& texts = _tree.service<Services>().content.inbox.security;
    if (_inventory.empty()) return texts.intercepted_none;
    const std::string name = _random_ledger_entry();
    int64_t& entry = _inventory[name];
    // Half is rounded up: of 5 units 3 are lost and 2 stay, and a single unit is lost entirely.
    const auto lost = static_cast<int64_t>(std::ceil(static_cast<double>(entry) / 2.0));
    entry -= lost;
    _changed();
    // The ledger changed without a trade on the row, so the row has to be told to redraw. An item
    // whose row is unknown or gone is skipped.
    if (auto it = _drugs.find(name); it != _drugs.end())
        if (MarketRow* row = it->second.get()) row->update_ui();
    update_money_group_ui();
    return fill(texts.intercepted, {{"units", std::to_string(lost)}, {"item", name}});
}

// Leaves the ledger as it is and just words a loss that did not happen: half of a random holding,
// rounded down, so 5 units are reported as 2. An empty ledger gives an empty text, which the
// caller can test for.
std::string Global::check_saved_drugs() {
    if (_inventory.empty()) return {};
    const std::string name = _random_ledger_entry();
    const SecurityContent& texts = _tree.service<Services>().content.inbox.security;
    return fill(texts.interception_avoided, {{"units", std::to_string(_inventory[name] / 2)}, {"item", name}});
}

// Pays the whole debt or nothing, and the cash must be greater than the debt: 501 in cash clears a
// debt of 500 and leaves 1, while exactly 500 is refused. The labels are refreshed in both cases.
bool Global::pay_shark() {
    const bool paid = _debt < _cash;
    if (paid) {
        _cash -= _debt;
        _debt = 0;
        _changed();
    }
    update_money_group_ui();
    return paid;
}

// Cash equal to the price is enough here and leaves 0. On false nothing has been taken.
bool Global::pay_for_protection(int64_t price) {
    if (_cash < price) {
        _console.print("Not enough cash for a paid response.");
        return false;
    }
    _cash -= price;
    _changed();
    update_money_group_ui();
    return true;
}

// Takes the amount without a test, so the cash can go below zero; a caller that needs a refusal
// has to compare first, as pay_for_protection does.
void Global::lose_cash(int64_t amount) {
    _cash -= amount;
    _changed();
    update_money_group_ui();
}

void Global::add_cash(int64_t amount) {
    _cash += amount;
    _changed();
    update_money_group_ui();
}

// Sets the day number alone: no day is closed in the history, no interest is added and the rows
// are not told. next_day does all of that.
void Global::skip_to_day(int day) {
    _current_day = day;
    _changed();
}

void Global::set_runner_name(std::string name) { _runner_name = std::move(name); }

// First half of ending a run: closes the last day and stores the gross amount and the debt.
// record_finish has to follow, as it turns the gross into the final score.
void Global::record_cash_out(int64_t gross) {
    _changed();
    _history.close_day(_current_day, _cash, stock_value(), _debt, _item_prices, prices_version());
    _final_score = gross;
    _final_debt = _debt;
}

int64_t Global::record_finish() {
    // The magnitude of the debt, also for the most negative one.
    const uint64_t owed = _debt < 0 ? 0 - static_cast<uint64_t>(_debt) : static_cast<uint64_t>(_debt);
    // Works in place on the gross from record_cash_out: 10000 with a debt of 2500 becomes 7500. A
    // second call would subtract the debt again.
    _final_score = _final_score - static_cast<int64_t>(owed);
    // The run is over: nothing is left to continue, whatever the end popup still tidies away.
    _forget_kept_run();
    // From here on keep_run refuses, so changes made after the end cannot bring the removed file
    // back. reset_game clears the flag.
    _finished = true;
    return _final_score;
}

void Global::restart_game() {
    Services& s = _tree.service<Services>();
    s.accounts.remove_saved();
    // The change of root is deferred, so the code that asked for it can finish while its own
    // screen still stands.
    if (_first_screen) _tree.change_root_deferred(_first_screen);
}

// Lotto tickets and horse bets: paid when bought, settled at later day changes, oldest first.
namespace {

// The stake's multiplier for each place, best first.
struct Payout {
    double low, high;
};
// Indexed by place minus one. The ranges touch at their ends, and third place may still return
// less than the stake, since it starts at 0.9. A lost bet is not drawn from this table at all.
constexpr std::array<Payout, RaceContent::HORSES> PAYOUTS{{{7.5, 12.5}, {2.0, 5.0}, {0.9, 2.0}, {0.25, 0.9}, {0.0, 0.0}}};

}  // namespace

// On success the price leaves the cash and the ticket joins the end of the queue in the same call;
// on refusal both stay as they were. Cash equal to the price is enough.
bool Global::lottery_ticket_purchased(const LotteryTicket& ticket) {
    bool bought = false;
    if (_current_day >= _total_days) {
        // Tickets are drawn at a later day change; after the last day there is none.
        _console.print("No Lottery Ticket was purchased: no draw comes after the last day.");
    } else if (_cash >= ticket.get_ticket_price()) {
        _cash -= ticket.get_ticket_price();
        _changed();
        update_money_group_ui();
        _lottery_tickets.push_back(ticket);
        bought = true;
    } else {
        _console.print("No Lottery Ticket was purchased.");
    }
    // Runs after a refusal too, so the offers show buttons that fit the current state in either
    // case.
    _tree.call_group<LotteryOffer>("lottery_message", [](LotteryOffer& m) { m.update_buttons(); });
    return bought;
}

// Settles at most one ticket per call. The ticket is copied, drawn and then taken off the front,
// which leaves the next oldest for the following call. An empty queue returns 0 without marking
// the run as changed.
int64_t Global::process_lottery_ticket() {
    if (_lottery_tickets.empty()) {
        _console.print("No lottery ticket to draw.");
        return 0;
    }
    _changed();
    const LotteryTicket ticket = _lottery_tickets.front();
    const int64_t prize = get_lottery_reward(ticket.get_ticket_size(), ticket.get_ticket_tier());
    _lottery_tickets.erase(_lottery_tickets.begin());
    return prize;
}

int64_t Global::get_lottery_reward(int ticket_size, int tier) {
    _random.randomize();
    if (!LottoContent::valid_size(ticket_size)) {
        _console.print("Ticket size out of range :" + std::to_string(ticket_size));
        return 0;
    }
    const LottoTicket& ticket = _tree.service<Services>().content.inbox.lotto.ticket(tier, ticket_size);
    const int64_t prize = _random.trunc_uniform(static_cast<double>(ticket.prize_low), static_cast<double>(ticket.prize_high));
    // The price was already taken at purchase, so the prize is added whole: a ticket bought for
    // 100 that draws 80 leaves the player 20 down, and is not marked as a win below.
    _cash += prize;
    // A win is more back than the ticket cost.
    if (prize > ticket.price) mark_event(RunEvent::LotteryWin);
    update_money_group_ui();
    send_lottery_reciept(ticket.price, tier, prize);
    return prize;
}

void Global::send_lottery_reciept(int64_t ticket_cost, int tier, int64_t winnings) {
    const InboxContent& inbox = _tree.service<Services>().content.inbox;
    const InboxTexts& texts = inbox.texts;
    const std::string body = fill(texts.lottery_receipt,
                                  {{"cost", comma_sep(ticket_cost)}, {"winnings", comma_sep(winnings)}, {"lotto", inbox.lotto.tier(tier).name}});
    // Without a city there is no inbox to send to, and the receipt is dropped; the prize has been
    // paid regardless.
    if (CityScreen* c = _front.city()) c->send_lottery_message(texts.lottery_receipt_title, body);
}

bool Global::horse_racing_bet_placed(const HorseRacingBet& bet) {
    // A stake below a dollar is no bet; the slider never offers one.
    if (bet.get_bet_amount() < 1 || _cash < bet.get_bet_amount()) {
        _console.print("No Horse Racing Bet was placed.");
        return false;
    }
    _cash -= bet.get_bet_amount();
    _changed();
    update_money_group_ui();
    _horse_bets.push_back(bet);
    return true;
}

// Asking also counts: a call that finds the oldest bet still waiting takes one day off it. A bet
// with 2 days left answers false twice (2 to 1, then 1 to 0) and true on the third call. Bets
// behind it stand still until they reach the front. Calling this more than once per day change
// would bring the race forward.
bool Global::is_race_day() {
    if (_horse_bets.empty()) return false;
    HorseRacingBet& oldest = _horse_bets.front();
    if (oldest.get_days_until_race() <= 0) return true;
    oldest.set_days_until_race(oldest.get_days_until_race() - 1);
    _changed();
    return false;
}

// Races the oldest bet and returns it with place and winnings filled in; an empty queue returns a
// default bet. The labels are refreshed here because get_race_winnings pays the cash without doing
// so.
HorseRacingBet Global::process_horse_bet() {
    if (_horse_bets.empty()) {
        _console.print("No horse bet to race.");
        return {};
    }
    _changed();
    HorseRacingBet bet = get_race_winnings(_horse_bets.front());
    update_money_group_ui();
    _horse_bets.erase(_horse_bets.begin());
    send_horse_bet_receipt(bet);
    return bet;
}

HorseRacingBet Global::get_race_winnings(HorseRacingBet bet) {
    // The race has a generator of its own. It is seeded from the game's generator rather than the
    // clock, so that a seeded run replays its races too.
    _random.randomize();
    platform::Random race(_random.next_u64());
    const auto p = race.int_inclusive(1, RaceContent::HORSES);
    _console.print(std::to_string(p));
    // The place runs from 1 to HORSES with both ends included, so p - 1 stays within the table.
    const Payout& payout = PAYOUTS[static_cast<size_t>(p - 1)];
    bet.set_bet_place(static_cast<int>(p));
    int64_t winnings = 0;
    // The stake was taken when the bet was placed, so this is the full return: 100 at 2.5 pays
    // 250, a gain of 150, and 100 at 0.5 pays 50, a loss of 50. The cast cuts the fraction. A lost
    // bet skips the draw and keeps 0.
    if (!bet.lost()) winnings = static_cast<int64_t>(static_cast<double>(bet.get_bet_amount()) * race.uniform(payout.low, payout.high));
    bet.set_bet_winnings(winnings);
    _cash += winnings;
    // Counts as a win when more comes back than was staked; a fourth place, at most 0.9 of the
    // stake, does not.
    if (winnings > bet.get_bet_amount()) mark_event(RunEvent::RaceWin);
    return bet;
}

void Global::send_horse_bet_receipt(const HorseRacingBet& bet) {
    const RaceContent& race = _tree.service<Services>().content.inbox.race;
    const std::string body = fill(bet.lost() ? race.receipt_lost : race.receipt_won, {{"horse", bet.get_bet_horse_name()},
                                                                               {"placement", race.placement(bet.get_bet_place())},
                                                                               {"stake", comma_sep(bet.get_bet_amount())},
                                                                               {"winnings", comma_sep(bet.get_bet_winnings())},
                                                                               {"cup", bet.get_bet_cup_name()}});
    if (CityScreen* c = _front.city()) c->send_horse_racing_message(race.receipt_title, body);
}

}  // namespace game

// Keeping the run in progress.
namespace game {

using platform::Json;

namespace {

// Gives exactly 16 lower-case digits, highest first and padded with zeros, so 31 ends in 1f after
// fourteen zeros. word_of accepts this form and no other.
std::string hex_word(uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 15];
    return out;
}

// Reads back what hex_word wrote. A value that is not a string, has another length or contains an
// upper-case digit yields nothing. Sixteen digits of four bits fill the 64 bits exactly, so the
// shift loses none.
std::optional<uint64_t> word_of(const Json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().size() != 16) return std::nullopt;
    uint64_t out = 0;
    for (char c : v.get_ref<const std::string&>()) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        out = (out << 4) | static_cast<uint64_t>(d);
    }
    return out;
}

}  // namespace

// Its keys are the ones _take_kept_facts and _resume_kept_parts read. A key renamed or left out on
// one side makes the file count as unfit, and the run is then set aside on loading.
Json Global::kept_run() const {
    Json run = Json::object();
    run["day"] = _current_day;
    run["cash"] = _cash;
    run["debt"] = _debt;
    run["tier"] = _reward_tier;
    run["item_level"] = _item_level;
    run["inventory"] = _inventory;
    run["prices"] = _item_prices;
    run["final_score"] = _final_score;
    run["final_debt"] = _final_debt;
    run["runner_name"] = _runner_name;
    Json tickets = Json::array();
    for (const LotteryTicket& t : _lottery_tickets) tickets.push_back({{"size", t.get_ticket_size()}, {"tier", t.get_ticket_tier()}, {"price", t.get_ticket_price()}});
    run["tickets"] = std::move(tickets);
    const RaceContent& race = _tree.service<Services>().content.inbox.race;
    Json bets = Json::array();
    for (const HorseRacingBet& b : _horse_bets)
        bets.push_back({{"tier", b.get_bet_tier()},
                        {"amount", b.get_bet_amount()},
                        {"horse", b.get_bet_horse_name()},
                        {"cup", b.get_bet_cup_name()},
                        {"days", b.get_days_until_race()},
                        {"result", b.get_bet_result()},
                        {"placement", race.placement(b.get_bet_place())},
                        {"winnings", b.get_bet_winnings()}});
    run["bets"] = std::move(bets);
    Json days = Json::array();
    for (const DayRecord& d : _history.days()) {
        Json events = Json::array();
        Json prices = Json::object();
        for (size_t i = 0; i < d.prices.size(); ++i) prices[d.prices.name(i)] = d.prices.price(i);
        for (RunEvent e : d.events) events.push_back(std::string(run_event_name(e)));
        days.push_back({{"day", d.day},
                        {"closed", d.closed},
                        {"cash", d.cash},
                        {"stock", d.stock},
                        {"debt", d.debt},
                        {"prices", std::move(prices)},
                        {"events", std::move(events)}});
    }
    run["history"] = std::move(days);
    const platform::Random::State r = _random.state();
    run["random"] = {{"words", {hex_word(r.words[0]), hex_word(r.words[1]), hex_word(r.words[2]), hex_word(r.words[3])}},
                     {"reseeds", hex_word(r.reseeds)},
                     {"seeded", r.seeded}};
    Json parts = Json::object();
    // A part is filed under its node's path, which is how _resume_kept_parts finds it again.
    // Moving or renaming such a node therefore makes files written before the change unfit.
    for (engine::Node* n : _tree.members("run_part"))
        if (auto* part = dynamic_cast<RunPart*>(n)) parts[engine::node_path(*n)] = part->save_run();
    run["parts"] = std::move(parts);
    return run;
}

// True means that the text was handed over for writing, not that it has reached the disk. False
// also covers the cases where nothing is to be kept: keeping is off, the run is finished or it is
// marked as unkept.
bool Global::keep_run() {
    // Cleared before the write is tried, so a failed write is not repeated at every settling but
    // waits for the next change.
    _run_changed = false;
    if (!_keeping || _finished || _run_unkept) return false;
    platform::DataDir& dir = _tree.service<Services>().data_dir;
    // The text is made here; the writing and its syncs are the directory's own thread's, off this one.
    if (!dir.write_atomic_soon(RUN_FILE, seal_run(kept_run()))) {
        _console.print("Could not write " + std::string(RUN_FILE) + ": the run on disk is as an earlier save left it.");
        return false;
    }
    return true;
}

// Drops the file together with what was read from it, so that neither a later ready_global nor the
// next start continues the old run. The change flag goes as well, or the next settling could write
// the file back.
void Global::_forget_kept_run() {
    _run_changed = false;
    _resumed = false;
    _kept_parts.reset();
    _kept_random.reset();
    if (_keeping) _tree.service<Services>().data_dir.remove(RUN_FILE);
}

void Global::_set_kept_run_aside(const std::string& problem) {
    platform::DataDir& dir = _tree.service<Services>().data_dir;
    const auto moved = dir.set_aside(RUN_FILE, ".unreadable");
    _console.print(std::string(RUN_FILE) + " is not a run to continue (" + problem + "): " +
                   (moved ? "kept as " + *moved : std::string("removed, as it could not be set aside")) + "; a new run starts.");
    // Left in place, the same unfit file would be met again at the next start.
    if (!moved) dir.remove(RUN_FILE);
}

// Takes the file whole or not at all: it is read, unsealed, checked in a pass that changes nothing
// and then applied. A failure at one of these steps sets the file aside and leaves the run as it
// was, with _resumed not set.
void Global::load_kept_run() {
    if (!_keeping) return;
    platform::DataDir& dir = _tree.service<Services>().data_dir;
    if (!dir.exists(RUN_FILE)) return;
    std::optional<std::string> text;
    if (auto file = dir.open(RUN_FILE)) {
        // One byte past the limit is enough to tell a file that is too large.
        std::string buffer(MAX_RUN_FILE_BYTES + 1, '\0');
        size_t got = 0;
        // A read may return fewer bytes than asked for, so it goes on until the end of the file or
        // a full buffer. A read error leaves text empty, which sets the file aside below.
        for (;;) {
            const std::ptrdiff_t n = file->read(buffer.data() + got, buffer.size() - got);
            if (n < 0) break;
            got += static_cast<size_t>(n);
            if (n == 0 || got == buffer.size()) {
                buffer.resize(got);
                text = std::move(buffer);
                break;
            }
        }
    }
    if (!text) return _set_kept_run_aside("it could not be read");
    UnsealedRun unsealed = unseal_run(*text);
    if (!unsealed.run) return _set_kept_run_aside(unsealed.problem);
    if (!_take_kept_facts(*unsealed.run, false)) return _set_kept_run_aside("a value is missing or out of range");
    _take_kept_facts(*unsealed.run, true);
    // The screens' parts wait here for ready_global, when the nodes they belong to can be found.
    _kept_parts = std::move((*unsealed.run)["parts"]);
    _resumed = true;
}

// Reads the whole file into local values and touches the run only past the apply test near the
// end. A bad value anywhere thus returns false with nothing half taken, whichever way apply is
// set.
bool Global::_take_kept_facts(const Json& run, bool apply) {
    const Content& content = _tree.service<Services>().content;
    // Names are checked against the current market content, so a file that mentions an item no
    // longer offered is refused as a whole.
    auto is_item = [&](const std::string& name) {
        for (const ItemSettings& item : content.market.items)
            if (item.item_name == name) return true;
        return false;
    };
    auto day = kept::integer(run, "day", 1, _total_days);
    auto cash = kept::money(run, "cash"), debt = kept::money(run, "debt");
    auto tier = kept::integer(run, "tier", 0, HIGHEST_REWARD_TIER);
    auto level = kept::integer(run, "item_level", 0, static_cast<int64_t>(content.market.items.size()));
    auto final_score = kept::money(run, "final_score"), final_debt = kept::money(run, "final_debt");
    auto runner = kept::text(run, "runner_name", 256);
    if (!day || !cash || !debt || !tier || !level || !final_score || !final_debt || !runner) return false;
    if (!run.contains("parts") || !run["parts"].is_object()) return false;

    std::map<std::string, int64_t> inventory, prices;
    auto read_map = [&](const char* key, std::map<std::string, int64_t>& out, int64_t high) {
        auto it = run.find(key);
        if (it == run.end() || !it->is_object()) return false;
        for (auto e = it->begin(); e != it->end(); ++e) {
            if (!is_item(e.key()) || !e->is_number_integer()) return false;
            // The map's value is wrapped in a small object because kept::integer looks its number
            // up by key; this way the same range check serves here.
            auto v = kept::integer(Json{{"v", *e}}, "v", 0, high);
            if (!v) return false;
            out[e.key()] = *v;
        }
        return true;
    };
    if (!read_map("inventory", inventory, MAX_QUANTITY) || !read_map("prices", prices, kept::MONEY_LIMIT)) return false;

    std::vector<LotteryTicket> tickets;
    auto t = run.find("tickets");
    if (t == run.end() || !t->is_array() || t->size() > 100) return false;
    for (const Json& j : *t) {
        auto size = kept::integer(j, "size", 1, LottoContent::TICKET_SIZES), ticket_tier = kept::integer(j, "tier", 0, HIGHEST_REWARD_TIER);
        auto price = kept::integer(j, "price", 0, kept::MONEY_LIMIT);
        if (!size || !ticket_tier || !price) return false;
        LotteryTicket ticket;
        ticket.set_ticket_size(static_cast<int>(*size));
        ticket.set_ticket_tier(static_cast<int>(*ticket_tier));
        ticket.set_ticket_price(*price);
        tickets.push_back(ticket);
    }
    std::vector<HorseRacingBet> bets;
    auto b = run.find("bets");
    if (b == run.end() || !b->is_array() || b->size() > 100) return false;
    for (const Json& j : *b) {
        auto bet_tier = kept::integer(j, "tier", 0, HIGHEST_REWARD_TIER), amount = kept::integer(j, "amount", 1, kept::MONEY_LIMIT);
        // Zero days is a valid value: is_race_day has counted the bet down, and it races at the
        // next call.
        auto days = kept::integer(j, "days", 0, _total_days), winnings = kept::integer(j, "winnings", 0, kept::MONEY_LIMIT);
        auto horse = kept::text(j, "horse", 256), cup = kept::text(j, "cup", 256), result = kept::text(j, "result", 256),
             placement = kept::text(j, "placement", 16);
        if (!bet_tier || !amount || !days || !winnings || !horse || !cup || !result || !placement) return false;
        // The file holds the place as its wording, as kept_run wrote it; a wording that place_of
        // does not know comes back negative and refuses the file.
        const int place = _tree.service<Services>().content.inbox.race.place_of(*placement);
        if (place < 0) return false;
        HorseRacingBet bet;
        bet.set_bet_tier(static_cast<int>(*bet_tier));
        bet.set_bet_amount(*amount);
        bet.set_bet_horse_name(*horse);
        bet.set_bet_cup_name(*cup);
        bet.set_days_until_race(static_cast<int>(*days));
        bet.set_bet_result(*result);
        bet.set_bet_place(place);
        bet.set_bet_winnings(*winnings);
        bets.push_back(std::move(bet));
    }
    std::vector<DayRecord> history;
    auto h = run.find("history");
    if (h == run.end() || !h->is_array() || h->size() > static_cast<size_t>(_total_days) + 1) return false;
    for (const Json& j : *h) {
        auto d = kept::integer(j, "day", 1, _total_days);
        auto closed = kept::flag(j, "closed");
        auto c = kept::money(j, "cash"), s = kept::money(j, "stock"), owed = kept::money(j, "debt");
        auto events = kept::texts(j, "events", 64);
        if (!d || !closed || !c || !s || !owed || !events) return false;
        DayRecord r;
        auto day_prices = j.find("prices");
        if (day_prices == j.end() || !day_prices->is_object()) return false;
        std::map<std::string, int64_t> read_prices;
        for (auto e = day_prices->begin(); e != day_prices->end(); ++e) {
            auto v = kept::integer(Json{{"v", *e}}, "v", 0, kept::MONEY_LIMIT);
            if (!is_item(e.key()) || !v) return false;
            read_prices[e.key()] = *v;
        }
        r.prices = DayPrices::of(read_prices);
        r.day = static_cast<int>(*d);
        r.closed = *closed;
        r.cash = *c;
        r.stock = *s;
        r.debt = *owed;
        for (const std::string& name : *events) {
            // An event name this game does not know refuses the file, rather than dropping the
            // event silently.
            auto e = run_event_from_name(name);
            if (!e) return false;
            r.events.push_back(*e);
        }
        history.push_back(std::move(r));
    }
    platform::Random::State random;
    auto r = run.find("random");
    if (r == run.end() || !r->is_object()) return false;
    auto words = r->find("words");
    auto reseeds = r->find("reseeds");
    auto seeded = kept::flag(*r, "seeded");
    if (words == r->end() || !words->is_array() || words->size() != 4 || reseeds == r->end() || !seeded) return false;
    for (size_t i = 0; i < 4; ++i) {
        auto w = word_of((*words)[i]);
        if (!w) return false;
        random.words[i] = *w;
    }
    auto n = word_of(*reseeds);
    // The four words joined by OR give 0 just when all of them are 0, and such a state is refused.
    if (!n || (random.words[0] | random.words[1] | random.words[2] | random.words[3]) == 0) return false;
    random.reseeds = *n;
    random.seeded = *seeded;
    if (!apply) return true;

    _current_day = static_cast<int>(*day);
    _cash = *cash;
    _debt = *debt;
    _reward_tier = static_cast<int>(*tier);
    _item_level = static_cast<int>(*level);
    _final_score = *final_score;
    _final_debt = *final_debt;
    _runner_name = *runner;
    _inventory = std::move(inventory);
    _item_prices = std::move(prices);
    // The assignment above replaced the map's entries, so addresses handed out by price_slot are
    // stale; the raised count marks them as such for record_price.
    ++_prices_replaced;
    _lottery_tickets = std::move(tickets);
    _horse_bets = std::move(bets);
    _history.restore(std::move(history));
    // Put back once the screens are built: their building draws numbers a resumed run never drew.
    _kept_random = random;
    return true;
}

// Works in two rounds, like the facts: every part is first tried without applying, and the parts
// are loaded only if all of them fit. Otherwise some screens would show the old run and others a
// new one.
void Global::_resume_kept_parts() {
    if (!_kept_parts) return;
    // Moved out and cleared first, so that a second ready_global finds nothing left to load. The
    // pointers collected in found refer to this local copy, which lives until the function
    // returns.
    Json parts = std::move(*_kept_parts);
    _kept_parts.reset();
    std::vector<std::pair<RunPart*, const Json*>> found;
    bool whole = true;
    size_t members = 0;
    for (engine::Node* n : _tree.members("run_part")) {
        auto* part = dynamic_cast<RunPart*>(n);
        // kept_run passes over such members too, so leaving them out of the count keeps both sides
        // equal.
        if (!part) continue;
        ++members;
        auto it = parts.find(engine::node_path(*n));
        if (it == parts.end() || !part->load_run(*it, false)) {
            whole = false;
            break;
        }
        found.emplace_back(part, &*it);
    }
    // The counts catch the opposite case, a part in the file that no screen claims: four parts
    // against three members start the run over.
    if (!whole || members != parts.size()) {
        // The facts are taken on already: the run starts over instead, as from a missing file.
        _set_kept_run_aside("a screen's part of it does not fit this game");
        reset_game();
        return;
    }
    for (auto& [part, json] : found) part->load_run(*json, true);
    // Last, so that the run goes on drawing the very numbers it would have drawn.
    if (_kept_random) _random.set_state(*_kept_random);
    _kept_random.reset();
}

}  // namespace game
