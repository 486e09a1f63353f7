/*
 * Turns the parsed inbox data into checked content structures and answers lookups on them.
 * load_inbox drives the work: the shared text lists first, then the scheduled senders that may
 * refer to those lists, then the security, race, lotto and caption sections. The loaders share one
 * JsonReader, which holds on to the first failure; they read several fields in a row, test ok()
 * and only then compare values, since a failed read returns a fallback. After a false return the
 * output may be partly filled. The lookups at the end rely on the sizes and uniqueness that the
 * loaders enforce.
 */
#include "game/content/InboxContent.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "game/content/JsonReader.h"
#include "game/content/RewardTiers.h"

namespace game {

namespace {

// The text store's lists; the scheduled senders draw from them by name.
const char* const TEXT_LISTS[] = {"mom", "spam", "no_harmony", "craigbay", "thug_threats", "hacker_threats"};

// Each row ties a key to the member that receives its text. The third column lists slots separated
// by one blank, the form JsonReader::read_text takes: "units item" stands for {units} and {item}.
// A slot added here has to be in the data's text as well.
const TextOf<SecurityContent> SECURITY_TEXTS[] = {
    {"popup_title", &SecurityContent::popup_title},
    {"bribe_caption", &SecurityContent::bribe_caption},
    {"not_enough_cash", &SecurityContent::not_enough_cash},
    {"hide_caption", &SecurityContent::hide_caption},
    {"hacked_caption", &SecurityContent::hacked_caption},
    {"diy_caption", &SecurityContent::diy_caption},
    {"close_caption", &SecurityContent::close_caption},
    {"close_unanswered", &SecurityContent::close_unanswered},
    {"disclaimer", &SecurityContent::disclaimer},
    {"thug_offer", &SecurityContent::thug_offer, "price"},
    {"hacker_offer", &SecurityContent::hacker_offer, "price"},
    {"thanks", &SecurityContent::thanks},
    {"one_percent", &SecurityContent::one_percent},
    {"reroute_pro_saved", &SecurityContent::reroute_pro_saved},
    {"reroute_basic_saved", &SecurityContent::reroute_basic_saved},
    {"lockdown_pro_saved", &SecurityContent::lockdown_pro_saved, "amount"},
    {"lockdown_pro_failed", &SecurityContent::lockdown_pro_failed, "amount"},
    {"lockdown_basic_saved", &SecurityContent::lockdown_basic_saved},
    {"lockdown_basic_failed", &SecurityContent::lockdown_basic_failed, "amount"},
    {"hacker_warning", &SecurityContent::hacker_warning, "place"},
    {"raid_warning", &SecurityContent::raid_warning},
    {"intercepted_none", &SecurityContent::intercepted_none},
    {"intercepted", &SecurityContent::intercepted, "units item"},
    {"interception_avoided", &SecurityContent::interception_avoided, "units item"},
};

const TextOf<RaceContent> RACE_TEXTS[] = {
    {"betting_title", &RaceContent::betting_title},
    {"confirm_caption", &RaceContent::confirm_caption},
    {"cancel_caption", &RaceContent::cancel_caption},
    {"cash_caption", &RaceContent::cash_caption},
    {"debt_caption", &RaceContent::debt_caption},
    {"popup_title", &RaceContent::popup_title},
    {"popup_close", &RaceContent::popup_close},
    {"receipt_title", &RaceContent::receipt_title},
    {"receipt_lost", &RaceContent::receipt_lost, "horse placement stake cup"},
    {"receipt_won", &RaceContent::receipt_won, "horse placement stake winnings cup"},
    {"won_caption", &RaceContent::won_caption},
    {"lost_caption", &RaceContent::lost_caption},
    {"days_left_one", &RaceContent::days_left_one, "cup"},
    {"days_left", &RaceContent::days_left, "days cup"},
    {"last_chance", &RaceContent::last_chance},
    {"closed", &RaceContent::closed},
    {"bet_offer", &RaceContent::bet_offer, "stake horse cup"},
    {"bet_stake", &RaceContent::bet_stake, "stake horse"},
    {"bet_placed", &RaceContent::bet_placed, "stake horse cup"},
    {"no_cash", &RaceContent::no_cash},
    {"not_enough_cash", &RaceContent::not_enough_cash},
};

const TextOf<InboxTexts> INBOX_TEXTS[] = {
    {"delete_caption", &InboxTexts::delete_caption},
    {"show_popup_caption", &InboxTexts::show_popup_caption},
    {"confirm_delete_text", &InboxTexts::confirm_delete_text},
    {"confirm_delete_caption", &InboxTexts::confirm_delete_caption},
    {"confirm_keep_caption", &InboxTexts::confirm_keep_caption},
    {"lottery_popup_title", &InboxTexts::lottery_popup_title},
    {"lottery_popup_text", &InboxTexts::lottery_popup_text},
    {"lottery_popup_close", &InboxTexts::lottery_popup_close},
    {"lottery_receipt_title", &InboxTexts::lottery_receipt_title},
    {"lottery_receipt", &InboxTexts::lottery_receipt, "cost winnings lotto"},
    {"lottery_purchased", &InboxTexts::lottery_purchased, "lotto price"},
    {"lottery_closed", &InboxTexts::lottery_closed},
    {"not_enough_cash", &InboxTexts::not_enough_cash},
    {"inbox_title", &InboxTexts::inbox_title},
    {"inbox_close", &InboxTexts::inbox_close},
    {"inbox_empty", &InboxTexts::inbox_empty},
};

// Ids with '/' or '[' are refused wherever they stand in the name: "Mom" passes, "Mom/2" and
// "Mom[2]" do not.
bool valid_node_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('[') == std::string::npos;
}

// Reads an optional whole number that must fit in an int. The limit of one million either way is
// tested on the 64-bit value, before the cast could cut anything off: 3000000 is reported and the
// fallback returned. A missing key gives the fallback without a failure.
int whole(JsonReader& r, const DataValue& obj, std::string_view at, const char* key, int fallback) {
    const int64_t v = r.integer(obj, at, key, fallback, false);
    if (v < -1000000 || v > 1000000) {
        r.fail_at(at, key, "is out of range");
        return fallback;
    }
    return static_cast<int>(v);
}

// Fills one sender in three stages: the plain fields, then the texts, then the limits between
// fields. Each stage starts only if the one before went well, so that the limits are never tested
// on fallbacks from a failed read. The inbox's messages_text must be loaded before this is called,
// because a sender may name one of its lists.
void load_sender(const DataValue& s, const std::string& at, JsonReader& r, const InboxContent& inbox, ScheduledSenderContent& out) {
    out.id = r.text(s, at, "id");
    out.kind = r.text(s, at, "kind", "plain", false);
    out.settings.message_title = r.text(s, at, "message_title");
    out.settings.frequency_min = whole(r, s, at, "frequency_min", 1);
    out.settings.frequency_max = whole(r, s, at, "frequency_max", 30);
    out.settings.quantity_min = whole(r, s, at, "quantity_min", 1);
    out.settings.quantity_max = whole(r, s, at, "quantity_max", 5);
    out.settings.delay_max = whole(r, s, at, "delay_max", 5);
    out.settings.delay_start = r.flag(s, at, "delay_start");
    out.settings.auto_send = r.flag(s, at, "auto_send", true);
    if (!r.ok()) return;
    // The texts are either one of the store's lists, by name, or the sender's own list.
    auto texts = s.find("messages_text");
    // Only a text value is taken as a list's name. When the key is missing or holds another kind,
    // the other branch runs and r.texts reports that a list is needed.
    if (texts != s.end() && texts->is_string()) {
        auto list = inbox.messages_text.find(std::string(texts->text()));
        if (list == inbox.messages_text.end())
            r.fail(at + ".messages_text", "\"" + std::string(texts->text()) + "\" is not a list of messages_text");
        else
            out.settings.messages_text = list->second;
    } else {
        out.settings.messages_text = r.texts(s, at, "messages_text", 1);
    }
    if (!r.ok()) return;
    // These limits also hold for defaults the data did not override. A sender that sets
    // frequency_min to 30 and leaves out frequency_max gets the default of 30, and 30 is not above
    // 30, so it is refused. Both maxima must be strictly above their minima. delay_max has a lower
    // limit only while delay_start is set.
    if (!valid_node_name(out.id))
        r.fail(at + ".id", "must be a non-empty name without '/' or '['");
    else if (out.kind != "plain" && out.kind != "lottery")
        r.fail(at + ".kind", "must be \"plain\" or \"lottery\"");
    else if (out.settings.message_title.empty())
        r.fail(at + ".message_title", "must not be empty");
    else if (out.settings.frequency_min < 1)
        r.fail(at + ".frequency_min", "must be at least 1");
    else if (out.settings.frequency_max <= out.settings.frequency_min)
        r.fail(at + ".frequency_max", "must be above frequency_min");
    else if (out.settings.quantity_min < 1)
        r.fail(at + ".quantity_min", "must be at least 1");
    else if (out.settings.quantity_max <= out.settings.quantity_min)
        r.fail(at + ".quantity_max", "must be above quantity_min");
    else if (out.settings.delay_start && out.settings.delay_max < 2)
        r.fail(at + ".delay_max", "must be at least 2 when delay_start is set");
}

// The numbers are optional and have defaults; the section itself, the title and at least one
// suspicious location are required. A bribe amount of 0 is accepted.
bool load_security(const DataValue& root, JsonReader& r, SecurityContent& out) {
    const DataValue* s = r.object(root, "", "security");
    if (!s) return false;
    out.attack_after = whole(r, *s, "security", "attack_after", 10);
    out.attack_chance_step = r.real(*s, "security", "attack_chance_step", 0.075, false);
    out.bribe_amount = r.integer(*s, "security", "bribe_amount", 10000, false);
    out.message_title = r.text(*s, "security", "message_title");
    out.suspicious_locations = r.texts(*s, "security", "suspicious_locations", 1);
    r.read(*s, "security", out, SECURITY_TEXTS);
    if (r.ok() && out.bribe_amount < 0) r.fail("security.bribe_amount", "must not be negative");
    return r.ok();
}

// Reads the race section and checks that its lists fit together. Cups go with reward tiers,
// results and placements with finishing places, so their counts must match exactly; horse_names
// may hold more than HORSES entries, but not fewer.
bool load_race(const DataValue& root, JsonReader& r, RaceContent& out) {
    const DataValue* s = r.object(root, "", "race");
    if (!s) return false;
    out.message_title = r.text(*s, "race", "message_title");
    out.messages_text = r.texts(*s, "race", "messages_text", 1);
    out.horse_names = r.texts(*s, "race", "horse_names", RaceContent::HORSES);
    out.frequency = whole(r, *s, "race", "frequency", 7);
    out.delay = whole(r, *s, "race", "delay", 7);
    out.auto_send = r.flag(*s, "race", "auto_send", true);
    // Too few cups are refused here, too many by the size test after the loop, so exactly
    // REWARD_TIERS remain.
    if (const DataValue* cups = r.array(*s, "race", "cups", REWARD_TIERS)) {
        out.cups.reserve(cups->size());
        for (size_t i = 0; i < cups->size() && r.ok(); ++i) {
            const std::string at = "race.cups[" + std::to_string(i) + "]";
            RaceCup cup;
            // An entry that is not an object needs no test of its own: find() gives null for it,
            // and the first required member is reported as missing.
            cup.name = r.text((*cups)[i], at, "name");
            cup.min_bet = r.integer((*cups)[i], at, "min_bet");
            cup.max_bet = r.integer((*cups)[i], at, "max_bet");
            if (r.ok() && cup.min_bet < 1)
                r.fail(at + ".min_bet", "must be at least 1");
            else if (r.ok() && cup.max_bet <= cup.min_bet)
                r.fail(at + ".max_bet", "must be above min_bet");
            out.cups.push_back(std::move(cup));
        }
        if (r.ok() && out.cups.size() != REWARD_TIERS)
            r.fail("race.cups", "needs one cup for each of the " + std::to_string(REWARD_TIERS) + " reward tiers");
    }
    r.read(*s, "race", out, RACE_TEXTS);
    out.results = r.texts(*s, "race", "results", RaceContent::HORSES);
    if (r.ok() && out.results.size() != RaceContent::HORSES)
        r.fail("race.results", "needs one line for each of the " + std::to_string(RaceContent::HORSES) + " placements");
    out.placements = r.texts(*s, "race", "placements", RaceContent::HORSES);
    if (r.ok() && out.placements.size() != RaceContent::HORSES)
        r.fail("race.placements", "needs one word for each of the " + std::to_string(RaceContent::HORSES) + " placements");
    // place_of() turns a placement's word back into its number, which works only if no two places
    // share a word; with a repeated word the later place could not be found again.
    if (r.ok()) r.require_unique(out.placements, "race.placements");
    // Every result line needs both slots, braces included. The texts' tables do not cover this
    // list, so the test is made here.
    for (size_t i = 0; r.ok() && i < out.results.size(); ++i)
        for (const char* slot : {"{horse}", "{placement}"})
            if (out.results[i].find(slot) == std::string::npos)
                r.fail("race.results[" + std::to_string(i) + "]", std::string("must contain ") + slot);
    if (!r.ok()) return false;
    if (out.frequency < 1)
        r.fail("race.frequency", "must be at least 1");
    else if (out.delay < 2)
        r.fail("race.delay", "must be at least 2");
    // If a limit above has just failed, this does nothing: require_unique stops as soon as the
    // reader holds an error.
    r.require_unique(out.horse_names, "race.horse_names");
    return r.ok();
}

// Reads a fixed grid: one lotto for each reward tier, and in each of them one ticket for each
// size. r.array refuses lists that are too short and the size tests those that are too long, so a
// tier or size index within those counts has an entry once loading succeeds.
bool load_lotto(const DataValue& root, JsonReader& r, LottoContent& out) {
    const DataValue* tiers = r.array(root, "", "lotto", REWARD_TIERS);
    if (!tiers) return false;
    if (tiers->size() != REWARD_TIERS) {
        r.fail("lotto", "needs one lotto for each of the " + std::to_string(REWARD_TIERS) + " reward tiers");
        return false;
    }
    out.tiers.reserve(tiers->size());
    for (size_t t = 0; t < tiers->size() && r.ok(); ++t) {
        const std::string at = "lotto[" + std::to_string(t) + "]";
        LottoTier tier;
        tier.name = r.text((*tiers)[t], at, "name");
        if (r.ok() && tier.name.empty()) r.fail(at + ".name", "must not be empty");
        // After a failure in the name the tickets are not looked up; the null then leads to the
        // same return as a bad list.
        const DataValue* tickets = r.ok() ? r.array((*tiers)[t], at, "tickets", LottoContent::TICKET_SIZES) : nullptr;
        if (!tickets) return false;
        if (tickets->size() != LottoContent::TICKET_SIZES) {
            r.fail(at + ".tickets", "needs one ticket for each of the " + std::to_string(LottoContent::TICKET_SIZES) + " sizes");
            return false;
        }
        tier.tickets.reserve(tickets->size());
        for (size_t i = 0; i < tickets->size() && r.ok(); ++i) {
            const std::string where = at + ".tickets[" + std::to_string(i) + "]";
            const DataValue& j = (*tickets)[i];
            LottoTicket ticket;
            ticket.caption = r.text(j, where, "caption");
            ticket.price = r.integer(j, where, "price");
            ticket.prize_low = r.integer(j, where, "prize_low");
            ticket.prize_high = r.integer(j, where, "prize_high");
            // Leaves before the limits are tested, since after a failed read some of these numbers
            // are only fallbacks. The outer loop then ends too, as it tests ok() as well.
            if (!r.ok()) break;
            // prize_low may be 0, but prize_high must be strictly above it: 0 and 0 is refused, 0
            // and 1 passes.
            if (ticket.caption.empty())
                r.fail(where + ".caption", "must not be empty");
            else if (ticket.price < 1)
                r.fail(where + ".price", "must be at least 1");
            else if (ticket.prize_low < 0)
                r.fail(where + ".prize_low", "must not be negative");
            else if (ticket.prize_high <= ticket.prize_low)
                r.fail(where + ".prize_high", "must be above prize_low");
            tier.tickets.push_back(std::move(ticket));
        }
        out.tiers.push_back(std::move(tier));
    }
    return r.ok();
}

bool load_texts(const DataValue& root, JsonReader& r, InboxTexts& out) {
    const DataValue* t = r.object(root, "", "texts");
    if (!t) return false;
    r.read(*t, "texts", out, INBOX_TEXTS);
    return r.ok();
}

}  // namespace

// Places count from 1, the list from 0: place 1 gives placements[0]. Zero, negative and too large
// places give an empty text. That text is static so that the returned reference stays valid.
const std::string& RaceContent::placement(int place) const {
    static const std::string not_raced;
    return place >= 1 && static_cast<size_t>(place) <= placements.size() ? placements[static_cast<size_t>(place) - 1] : not_raced;
}

// A tier outside the list falls back to the first one. This needs loaded content: an empty tiers
// has no front() to return.
const LottoTier& LottoContent::tier(int tier) const {
    return tier >= 0 && static_cast<size_t>(tier) < tiers.size() ? tiers[static_cast<size_t>(tier)] : tiers.front();
}

// The reverse of placement(): the word of placements[1] gives 2. An empty word gives 0, which
// cannot clash with a real place because the loader refuses empty placements. A word that is not
// in the list gives -1, so callers can tell "no place" from "unknown word".
int RaceContent::place_of(const std::string& word) const {
    if (word.empty()) return 0;
    for (size_t i = 0; i < placements.size(); ++i)
        if (placements[i] == word) return static_cast<int>(i) + 1;
    return -1;
}

// Loads the whole inbox and returns true only if every section passed. The order matters at the
// start: messages_text has to be complete before the senders, because load_sender looks lists up
// in it by name.
bool load_inbox(const DataValue& root, JsonReader& r, InboxContent& out) {
    const DataValue* lists = r.object(root, "", "messages_text");
    if (!lists) return false;
    // Every list named in TEXT_LISTS must be there with at least one text. Other lists in the data
    // are not read, so a sender cannot refer to them.
    for (const char* name : TEXT_LISTS) {
        out.messages_text[name] = r.texts(*lists, "messages_text", name, 1);
        if (!r.ok()) return false;
    }
    // The senders list is required but may be empty.
    const DataValue* senders = r.array(root, "", "senders", 0);
    if (!senders) return false;
    // The inbox's own children already carry these names.
    static constexpr std::string_view OWN[] = {"SenderBlvckShield", "SenderHorseRacing", "SenderItems", "MessagesText"};
    out.senders.reserve(senders->size());
    for (size_t i = 0; i < senders->size() && r.ok(); ++i) {
        const std::string at = "senders[" + std::to_string(i) + "]";
        if (!(*senders)[i].is_object()) {
            r.fail(at, "must be an object");
            break;
        }
        ScheduledSenderContent s;
        load_sender((*senders)[i], at, r, out, s);
        // An id must differ from the reserved names and from the senders read so far. The sender
        // is added only after this test, or it would clash with itself.
        if (r.ok() &&
            (std::find(std::begin(OWN), std::end(OWN), s.id) != std::end(OWN) || taken(out.senders, &ScheduledSenderContent::id, s.id)))
            r.fail(at + ".id", "\"" + s.id + "\" is taken");
        out.senders.push_back(std::move(s));
    }
    // The sections run from left to right and stop at the first that fails, so later ones are not
    // even read then.
    return r.ok() && load_security(root, r, out.security) && load_race(root, r, out.race) && load_lotto(root, r, out.lotto) &&
           load_texts(root, r, out.texts);
}

}  // namespace game
