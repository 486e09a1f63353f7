/*
 * Loads the game's content from five JSON files into one Content object. The text comes from a
 * DataSource function, either the embedded data or one given by the caller. Each file is parsed,
 * must have an object at its root and goes to its own loader together with a JsonReader that
 * collects errors. The files are taken in a fixed order and the first failure stops the rest; an
 * empty error string means that all of them loaded.
 */
#include "game/content/Content.h"

#include <utility>

#include "data/Embedded.h"
#include "game/content/JsonReader.h"
#include "LoadPages.h"

namespace game {

namespace {

// Levels slide the window of shown rows four places, so four higher-tier rows must exist.
constexpr int LEVELS = 4;

// Each row ties a JSON key to the member that receives its text. Where a third string is given, it
// lists value names separated by spaces, so "units spent" stands for two names.
const TextOf<RowTexts> ROW_TEXTS[] = {
    {"buy", &RowTexts::buy},
    {"sell", &RowTexts::sell},
    {"last_bought", &RowTexts::last_bought, "units spent"},
    {"holding", &RowTexts::holding, "units item"},
    {"buy_button", &RowTexts::buy_button},
    {"sell_button", &RowTexts::sell_button},
    {"history_button", &RowTexts::history_button},
    {"holding_separator", &RowTexts::holding_separator},
    {"held_caption", &RowTexts::held_caption},
    {"less", &RowTexts::less},
    {"more", &RowTexts::more},
    {"most", &RowTexts::most},
    {"confirm", &RowTexts::confirm},
    {"close", &RowTexts::close},
    {"stash_full", &RowTexts::stash_full},
    {"not_enough_cash", &RowTexts::not_enough_cash},
    {"none_held", &RowTexts::none_held},
    {"choose_buy", &RowTexts::choose_buy},
    {"choose_sell", &RowTexts::choose_sell},
    {"history_close", &RowTexts::history_close},
    {"history_none", &RowTexts::history_none},
    {"rise", &RowTexts::rise, "by"},
    {"fall", &RowTexts::fall, "by"},
    {"price", &RowTexts::price, "price"},
    {"action", &RowTexts::action, "units item cost"},
    {"cash_after", &RowTexts::cash_after, "cash"},
    {"cash_after_short", &RowTexts::cash_after_short, "cash"},
    {"stash_limit", &RowTexts::stash_limit, "limit item"},
    {"short_for_one", &RowTexts::short_for_one, "price item cash"},
    {"short_for_units", &RowTexts::short_for_units, "units item cost cash"},
    {"none_to_sell", &RowTexts::none_to_sell, "item"},
    {"only_held", &RowTexts::only_held, "held item"},
    {"history_first", &RowTexts::history_first, "price"},
    {"history_over", &RowTexts::history_over, "days first today low high"},
};

const TextOf<CityTexts> CITY_TEXTS[] = {
    {"auto_sell_title", &CityTexts::auto_sell_title},
    {"auto_sell_close", &CityTexts::auto_sell_close},
    {"receipt_title", &CityTexts::receipt_title},
    {"auto_sell_body", &CityTexts::auto_sell_body, "new_item units item value"},
    {"welcome", &CityTexts::welcome},
    {"cash_caption", &CityTexts::cash_caption},
    {"debt_caption", &CityTexts::debt_caption},
    {"day_caption", &CityTexts::day_caption},
    {"day_separator", &CityTexts::day_separator},
    {"menu_button", &CityTexts::menu_button},
    {"shark_button", &CityTexts::shark_button},
    {"inbox_button", &CityTexts::inbox_button},
    {"travel_button", &CityTexts::travel_button},
    {"finish_button", &CityTexts::finish_button},
    {"shark_title", &CityTexts::shark_title},
    {"shark_pay", &CityTexts::shark_pay},
    {"shark_paid", &CityTexts::shark_paid},
    {"shark_close", &CityTexts::shark_close},
    {"shark_no_cash", &CityTexts::shark_no_cash},
    {"travel_title", &CityTexts::travel_title},
    {"travel_close", &CityTexts::travel_close},
};

bool load_market(const DataValue& root, JsonReader& r, MarketContent& out) {
    out.num_of_visible_items = static_cast<int>(r.integer(root, "", "num_of_visible_items", 9));
    out.currency = r.text(root, "", "currency", "$");
    // Checked only while the reader holds no error, so a failed read is not followed by a
    // complaint about the number it left behind.
    if (r.ok() && out.num_of_visible_items < 1) r.fail("num_of_visible_items", "must be at least 1");
    if (const DataValue* t = r.object(root, "", "texts")) r.read(*t, "texts", out.texts, ROW_TEXTS);
    // With 9 visible items the list needs at least 13 entries. The count may already have been
    // refused above, and std::max keeps it from going negative, which the cast to size_t would
    // turn into a huge number.
    const DataValue* items = r.array(root, "", "items", static_cast<size_t>(std::max(out.num_of_visible_items, 1) + LEVELS));
    if (!items || !r.ok()) return false;
    out.items.reserve(items->size());
    for (size_t i = 0; i < items->size() && r.ok(); ++i) {
        const DataValue& it = (*items)[i];
        // Prefix for error messages, so that a bad price in the fourth entry is reported under
        // items[3].min_price.
        const std::string at = "items[" + std::to_string(i) + "]";
        if (!it.is_object()) {
            r.fail(at, "must be an object");
            break;
        }
        ItemSettings s;
        s.id = r.text(it, at, "id");
        s.item_name = r.text(it, at, "item_name");
        s.item_name_bbc = r.text(it, at, "item_name_bbc");
        // With min_price 10 and max_price 30, max_change_rate may run from 1 to 20, and
        // min_change_rate from 0 to one below it. If start_low is set the entry still passes,
        // since 30 / 2 = 15 is above 10; a max_price of 20 would be refused, since 10 is not above
        // 10.
        s.min_price = r.integer(it, at, "min_price");
        s.max_price = r.integer(it, at, "max_price");
        s.max_change_rate = r.integer(it, at, "max_change_rate");
        s.min_change_rate = r.integer(it, at, "min_change_rate", 0, false);
        s.max_change_chance = r.real(it, at, "max_change_chance");
        s.start_low = r.flag(it, at, "start_low");
        // The position in the file decides this: with 9 visible items, entries 0 to 8 are open and
        // those from 9 on are secret. Reordering the file therefore changes which items are
        // secret.
        s.secret = static_cast<int>(i) >= out.num_of_visible_items;
        std::string colour = r.text(it, at, "item_color");
        // Leaves before the range checks, which make sense only when all the fields above were
        // read.
        if (!r.ok()) break;
        auto c = engine::Color::parse(colour);
        if (!c)
            r.fail(at + ".item_color", "\"" + colour + "\" is not a colour");
        else
            s.item_color = *c;
        // Prices are divided by (the buy panel) and drawn from (every day): refuse what would break either.
        if (s.id.empty() || s.id.find('/') != std::string::npos)
            r.fail(at + ".id", "must be a non-empty name without '/'");
        else if (taken(out.items, &ItemSettings::id, s.id))
            r.fail(at + ".id", "\"" + s.id + "\" is used twice");
        else if (s.item_name.empty())
            r.fail(at + ".item_name", "must not be empty");
        else if (taken(out.items, &ItemSettings::item_name, s.item_name))
            r.fail(at + ".item_name", "\"" + s.item_name + "\" is used twice");
        else if (s.min_price < 1)
            r.fail(at + ".min_price", "must be at least 1");
        else if (s.max_price <= s.min_price)
            r.fail(at + ".max_price", "must be above min_price");
        else if (s.start_low && s.max_price / 2 <= s.min_price)
            r.fail(at + ".start_low", "needs max_price above twice min_price");
        else if (s.max_change_rate < 1 || s.max_change_rate > s.max_price - s.min_price)
            r.fail(at + ".max_change_rate", "must be between 1 and max_price - min_price");
        else if (s.min_change_rate < 0 || s.min_change_rate >= s.max_change_rate)
            r.fail(at + ".min_change_rate", "must be at least 0 and below max_change_rate");
        else if (!(s.max_change_chance >= 0.0 && s.max_change_chance <= 1.0))
            r.fail(at + ".max_change_chance", "must be between 0 and 1");
        // Added after the duplicate checks, so an entry is compared with earlier ones and not with
        // itself. A refused entry is added too, but the loop then ends at its r.ok() test and the
        // function returns false.
        out.items.push_back(std::move(s));
    }
    return r.ok();
}

bool load_cities(const DataValue& root, JsonReader& r, CityContent& cities, CityTexts& texts) {
    cities.travel_buttons = static_cast<int>(r.integer(root, "", "travel_buttons", 6));
    if (r.ok() && cities.travel_buttons < 1) r.fail("travel_buttons", "must be at least 1");
    // Stops before a count below 1 can be cast to size_t for the list of names.
    if (!r.ok()) return false;
    // There must be a name for each travel button, so 6 buttons need at least 6 names, and the
    // next call refuses repeated ones.
    cities.city_names = r.texts(root, "", "city_names", static_cast<size_t>(cities.travel_buttons));
    r.require_unique(cities.city_names, "city_names");
    const DataValue* t = r.object(root, "", "texts");
    if (!t) return false;
    r.read(*t, "texts", texts, CITY_TEXTS);
    return r.ok();
}

// Runs one loader over one file and turns each way of failing into an error text: no such file,
// text that is not a JSON object, or a loader that refuses it. The parsed document ends with this
// call, so a loader has to copy whatever it keeps.
template <class F>
bool with_file(const DataSource& source, const char* name, std::string& error, F load) {
    auto text = source(name);
    if (!text) {
        error = std::string(name) + ": file is missing";
        return false;
    }
    auto doc = DataDocument::parse(*text);
    if (!doc || !doc->root().is_object()) {
        error = std::string(name) + ": not a JSON object";
        return false;
    }
    JsonReader reader(name, doc->root());
    if (!load(doc->root(), reader)) {
        // A loader can return false without the reader holding an error; the general message then
        // keeps the error from being empty, which callers would take for success.
        error = reader.ok() ? std::string(name) + ": invalid" : reader.error();
        return false;
    }
    return true;
}

}  // namespace

// The && chain stops at the first file that fails, so later files are not even opened. Content is
// filled in place: after an error it may hold the earlier files and part of the failing one, and
// the caller should not use it.
std::string load_content_into(Content& content, const DataSource& source) {
    std::string error;
    const bool ok =
        with_file(source, "items.json", error, [&](const DataValue& j, JsonReader& r) { return load_market(j, r, content.market); }) &&
        with_file(source, "cities.json", error,
                  [&](const DataValue& j, JsonReader& r) { return load_cities(j, r, content.cities, content.city_texts); }) &&
        with_file(source, "inbox.json", error, [&](const DataValue& j, JsonReader& r) { return load_inbox(j, r, content.inbox); }) &&
        with_file(source, "shell.json", error, [&](const DataValue& j, JsonReader& r) { return load_shell_texts(j, r, content.shell); }) &&
        with_file(source, "pages.json", error, [&](const DataValue& j, JsonReader& r) { return load_pages(j, r, content.pages); });
    return ok ? std::string() : error;
}

ContentResult load_content(DataSource source) {
    ContentResult result;
    // emplace makes the Content inside the result and returns a reference to it, so it is filled
    // without a copy.
    result.error = load_content_into(result.content.emplace(), source);
    // Drops half-filled content, so a caller of this function gets either complete content or an
    // error.
    if (!result.error.empty()) result.content.reset();
    return result;
}

namespace {

// Copies the embedded text into a string of its own, as a DataSource has to return. An unknown
// name gives nullopt, which with_file reports as a missing file.
std::optional<std::string> embedded(std::string_view name) {
    auto text = data::embedded_file(name);
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace

ContentResult load_embedded_content() { return load_content(embedded); }

std::string load_embedded_content_into(Content& content) { return load_content_into(content, embedded); }

}  // namespace game
