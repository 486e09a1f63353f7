#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Color.h"
#include "game/content/PagesContent.h"
#include "game/content/InboxContent.h"
#include "game/content/ShellTexts.h"

namespace game {

// The settings of one market row, as the screen definition gives them.
struct ItemSettings {
    std::string id;  // the row's node name
    std::string item_name = "Item ";
    std::string item_name_bbc = "[color=white]White Noise[/color]";
    int64_t min_price = 10;
    int64_t max_price = 1000;
    int64_t max_change_rate = 100;
    int64_t min_change_rate = 0;
    double max_change_chance = 0.25;
    engine::Color item_color{};
    bool start_low = false;
    bool secret = false;  // a higher-tier row
};

// Texts of a market row: the purchase panel's action ("Buy ", "Sell "), its purchase record
// ({units}, {spent}) and the row's line in the cash-out summary ({units}, {item}); the row's and the
// panel's captions; why a button is dimmed; why Confirm did nothing ({item}, {limit}, {price}, {cash},
// {units}, {cost}, {held}).
struct RowTexts {
    std::string buy, sell, last_bought, holding;
    std::string buy_button, sell_button, history_button, holding_separator;
    std::string rise, fall;  // today's change ({by})
    std::string price;       // the panel's price ({price})
    std::string action;      // after "Buy "/"Sell " ({units}, {item}, {cost})
    std::string held_caption, less, more, most, confirm, close;
    std::string cash_after, cash_after_short;  // {cash}: what is left, or what is missing
    std::string stash_full, not_enough_cash, none_held;
    std::string history_close, history_none, history_first, history_over;  // the price history sheet
    std::string stash_limit, short_for_one, choose_buy, short_for_units, none_to_sell, choose_sell, only_held;
};

struct MarketContent {
    int num_of_visible_items = 9;
    std::string currency = "$";
    RowTexts texts;
    std::vector<ItemSettings> items;  // base rows first, then the higher tiers
};

struct CityContent {
    int travel_buttons = 6;
    std::vector<std::string> city_names;
};

// Texts of the city screen's bar and popups.
struct CityTexts {
    std::string auto_sell_title, auto_sell_close, receipt_title;
    std::string auto_sell_body;  // {new_item}, {units}, {item}, {value}
    std::string welcome;                     // the district's title at the start of a run
    std::string cash_caption, debt_caption;  // before the amounts: the city's top bar, the shark's and a row's panel
    std::string day_caption, day_separator;  // "Day" 3 "/" 30
    std::string menu_button, shark_button, inbox_button, travel_button, finish_button;
    std::string shark_title, shark_pay, shark_paid, shark_close;
    std::string shark_no_cash;  // why Pay is dimmed
    std::string travel_title, travel_close;
};

// Everything under data/, loaded and checked once at start-up.
struct Content {
    MarketContent market;
    CityContent cities;
    CityTexts city_texts;
    PagesContent pages;
    InboxContent inbox;
    ShellTexts shell;
};

// The outcome of loading: the content, or one message naming the file and the field at fault.
struct ContentResult {
    std::optional<Content> content;
    std::string error;
};

// Reads a named data file; the game passes the embedded files, tests pass their own.
using DataSource = std::function<std::optional<std::string>(std::string_view name)>;

ContentResult load_content(DataSource source);
ContentResult load_embedded_content();
// The same into a content made where it will live (the web client's start moves none); the message,
// or empty when it loaded.
std::string load_content_into(Content& content, const DataSource& source);
std::string load_embedded_content_into(Content& content);

}  // namespace game
