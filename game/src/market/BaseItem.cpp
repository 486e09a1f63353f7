/*
 * Runs one row of the market: its daily price, the Buy and Sell buttons and the purchase panel.
 * Price, holding and cash live in Global, and the row keeps only a purchase record, the last
 * change and cached values for drawing. A trade goes from the opened row through
 * _on_ShowPopup_pressed to the slider, whose value becomes transaction_quantity, and on to
 * _on_ButtonConfirm_pressed, which asks _why_not before trading. The back action follows the same
 * steps: from the city to the row, to the panel, and back again.
 */
#include "game/market/BaseItem.h"

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/market/BaseCity.h"
#include "game/market/PriceHistory.h"
#include "game/market/SenderItems.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

using namespace engine;

namespace {

// A number in a text from data/: the row's change, the panel's price and what a purchase leaves.
std::string by_amount(int64_t v, const std::string& text) { return fill(text, {{"by", comma_sep(v)}}); }
std::string at_price(int64_t v, const std::string& text) { return fill(text, {{"price", comma_sep(v)}}); }
// The sign is dropped because _set_action_text picks a separate text for a shortfall: -250 is
// written as 250.
std::string cash_left(int64_t v, const std::string& text) { return fill(text, {{"cash", comma_sep(v < 0 ? -v : v)}}); }

}  // namespace

// The row keeps a pointer to the texts inside content, so content must outlive it.
BaseItem::BaseItem(const ItemSettings& s, const Content& content)
    : MarketRow(s.id),
      item_name(s.item_name),
      item_name_bbc(s.item_name_bbc),
      min_price(s.min_price),
      max_price(s.max_price),
      max_change_rate(s.max_change_rate),
      min_change_rate(s.min_change_rate),
      max_change_chance(s.max_change_chance),
      item_color(s.item_color),
      start_low(s.start_low),
      _row_texts(&content.market.texts) {
    const RowTexts& t = content.market.texts;
    add_to_group("item");
    add_to_group("money_ui");
    add_to_group("run_part");
    // Secret rows start hidden and are also in the "item" group; the district shows them as the
    // level rises.
    if (s.secret) {
        add_to_group("secret_item");
        hide();
    }
    set_variant("item_row");

    panel = &add<Panel>("Panel");
    hbox_item_info = &add<HBoxContainer>("HBoxItemInfo");
    name_label = &hbox_item_info->add<RichTextLabel>("Name");
    change_label = &hbox_item_info->add<Label>("Change");
    currency_label = &hbox_item_info->add<Label>("Currency", content.market.currency);
    price_label = &hbox_item_info->add<Label>("Price");
    colon_label = &hbox_item_info->add<Label>("Colon", t.holding_separator);
    quantity_label = &hbox_item_info->add<Label>("Quantity", "0");
    hbox_buy_sell = &add<HBoxContainer>("HBoxBuySell");
    button_buy = &hbox_buy_sell->add<Button>("ButtonBuy", t.buy_button);
    button_sell = &hbox_buy_sell->add<Button>("ButtonSell", t.sell_button);
    _button_history = &hbox_buy_sell->add<Button>("ButtonHistory", t.history_button);
    hbox_buy_sell->hide();
    // Covers the closed row and takes the press that opens it. It gives way to the Buy and Sell
    // buttons and returns when they are hidden.
    button = &add<Button>("Button");
    button->set_variant("row_cover");

    purchase_panel = &add<Popup>("PurchasePanel");
    purchase_panel->set_variant("fullscreen");
    panel_item_name = &purchase_panel->add<Label>("ItemName");
    panel_item_name->set_variant("title");
    panel_action = &purchase_panel->add<Label>("Price");
    auto& held = purchase_panel->add<HBoxContainer>("HBoxHeld");
    held.add<Label>("HeldCaption", t.held_caption);
    panel_quantity = &held.add<Label>("Quantity", "0");
    quantity_slider = &purchase_panel->add<Slider>("QuantitySlider", 1, Global::MAX_QUANTITY, 1);
    hbox_steppers = &purchase_panel->add<HBoxContainer>("HBoxSteppers");
    auto& less = hbox_steppers->add<Button>("ButtonLess", t.less);
    auto& more = hbox_steppers->add<Button>("ButtonMore", t.more);
    auto& most = hbox_steppers->add<Button>("ButtonMax", t.most);
    cash_after = &purchase_panel->add<Label>("CashAfter");
    auto& money = purchase_panel->add<HBoxContainer>("HBoxMoney");
    money.add<Label>("CashCaption", content.city_texts.cash_caption);
    panel_cash = &money.add<Label>("Item_Cash_Amount");
    money.add<Label>("DebtCaption", content.city_texts.debt_caption);
    panel_debt = &money.add<Label>("Item_Debt_Amount");
    purchase_warning = &purchase_panel->add<Label>("PurchaseWarning");
    purchase_warning->set_variant("error");
    purchase_warning->hide();
    hbox_purchased_message = &purchase_panel->add<HBoxContainer>("HBoxPurchasedMessage");
    inventory_message = &hbox_purchased_message->add<Label>("InventoryMessage");
    hbox_spacer = &purchase_panel->add<Control>("HBoxSpacer");
    auto& buttons = purchase_panel->add<HBoxContainer>("HBoxButtons");
    button_confirm = &buttons.add<Button>("ButtonConfirm", t.confirm);
    button_close = &buttons.add<Button>("ButtonClose", t.close);
    _price_history = &add<PriceHistory>(t);

    button->button_up.connect(*this, [this] { _on_Button_button_up(); });
    button_buy->pressed.connect(*this, [this] { _on_ShowPopup_pressed(true); });
    button_sell->pressed.connect(*this, [this] { _on_ShowPopup_pressed(false); });
    _button_history->pressed.connect(*this, [this] { _on_ButtonHistory_pressed(); });
    // Closing the history hands the back action to the open row, which still shows its buttons.
    _price_history->closed.connect(*this, [this] {
        services(*this).front.connect_back_button(*this, "go_back_close_buttons", [this] { go_back_close_buttons(); });
    });
    quantity_slider->value_changed.connect(*this, [this](int64_t v) { _on_QuantitySlider_value_changed(v); });
    less.pressed.connect(*this, [this] { _step(-1); });
    more.pressed.connect(*this, [this] { _step(1); });
    // Adding the maximum overshoots on purpose and the slider clamps it: at 3 of 10 the sum is 13
    // and the slider stops at 10.
    most.pressed.connect(*this, [this] { _step(quantity_slider->max()); });
    button_confirm->pressed.connect(*this, [this] { _on_ButtonConfirm_pressed(); });
    button_close->pressed.connect(*this, [this] { _on_ButtonClose_pressed(); });
}

void BaseItem::_ready() {
    _global = &services(*this).global;
    // Lets the tree ask for money labels that update_money_ui has left undrawn.
    tree()->add_lazy_part(*this, [this] { _draw_money(); });
    // Rebuilt screens (after "Create an account") show the run as it stands: today's price is kept,
    // or the player could redraw the day's market.
    if (!services(*this).global.has_price(item_name)) _draw_starting_price();

    Style bordered;
    bordered.border_color = item_color;
    bordered.border_width = 1;
    bordered.corner_radius = 8;
    bordered.bg_color = Color{0x10, 0x10, 0x10, 0xff};
    for (Control* c : {static_cast<Control*>(colon_label), static_cast<Control*>(quantity_label), static_cast<Control*>(currency_label),
                       static_cast<Control*>(price_label)})
        c->set_font_color(item_color);
    panel->set_style(bordered);
    // Copied after the frame is set up, so the buttons share the panel's look and add only the
    // font color.
    Style button_look = bordered;
    button_look.font_color = item_color;
    button_buy->set_style(button_look);
    button_sell->set_style(button_look);
    _button_history->set_style(button_look);

    update_ui();
}

// With start_low the upper bound is half of max_price: for prices from 10 to 100 the first price
// is drawn between 10 and 50, otherwise between 10 and 100.
void BaseItem::_draw_starting_price() {
    auto& rng = services(*this).random;
    rng.randomize();
    double top = start_low ? static_cast<double>(max_price) * 0.5 : static_cast<double>(max_price);
    services(*this).global.record_price(item_name, rng.trunc_uniform(static_cast<double>(min_price), top));
}

// Caches Global on first use, so the row can be called before _ready has run. The const overload
// below cannot store the pointer and looks it up again until it is set.
Global& BaseItem::_run() {
    if (!_global) _global = &services(*this).global;
    return *_global;
}

const Global& BaseItem::_run() const { return _global ? *_global : services(*this).global; }

// Keeps a pointer to this item's price in Global and looks it up by name again only when
// prices_version has changed. The value is read through the pointer on each call, so a new price
// in the same place is seen without a lookup. An item with no recorded price counts as 0.
int64_t BaseItem::current_price() const {
    const Global& run = _run();
    if (_price_version != run.prices_version()) {
        _price = run.price_slot(item_name);
        _price_version = run.prices_version();
    }
    return _price ? *_price : 0;
}

int64_t BaseItem::quantity_owned() const { return _run().held(item_name); }

// Draws the next price from p in one of three ways: a rare jump to the far end of the range, a
// rise, or a fall. Take a range of 10 to 100 with change rates from 5 to 20. A p of 50 then rises
// to somewhere between 55 and 70 or falls to somewhere between 30 and 45.
int64_t BaseItem::update_price(int64_t p) {
    auto& rng = services(*this).random;
    rng.randomize();
    auto d = [](int64_t v) { return static_cast<double>(v); };
    if (rng.randf() < max_change_chance) {
        // The jump goes away from the present price: with the middle at 55, a price of 30 lands
        // between 80 and 100, and a price of 70 between 10 and 30.
        if (d(current_price()) < d(max_price + min_price) * 0.5) return rng.trunc_uniform(d(max_price - max_change_rate), d(max_price));
        return rng.trunc_uniform(d(min_price), d(min_price + max_change_rate));
    }
    if (rng.randf() < 0.5) {
        // A rise that could reach the top is replaced by a draw from the whole range: from 90, 90
        // + 20 is not below 100, so the new price may also be lower. The fall below does the same
        // near the bottom.
        if (p + max_change_rate < max_price) return rng.trunc_uniform(d(p + min_change_rate), d(p + max_change_rate));
        return rng.trunc_uniform(d(min_price), d(max_price));
    }
    if (p - max_change_rate > min_price) return rng.trunc_uniform(d(p - max_change_rate), d(p - min_change_rate));
    return rng.trunc_uniform(d(min_price), d(max_price));
}

void BaseItem::_show_price() { _show_price(current_price()); }

void BaseItem::_show_price(int64_t price) {
    price_label->set_number(price, comma_sep);
    panel_action->set_number(price, at_price, _texts().price);
}

// current_price must come first: besides yesterday's price it refreshes _price and _price_version,
// which record_price takes to store today's.
void BaseItem::next_day() {
    const int64_t yesterday = current_price();
    const int64_t today = update_price(yesterday);
    _run().record_price(_price, _price_version, item_name, today);  // current_price found the place
    _show_change(today - yesterday);
    _show_price(today);
}

// Stores the signed change for save_run and shows its size, the direction being carried by the
// text and the variant. A change of -15 uses the fall text with 15, and no change leaves the label
// empty.
void BaseItem::_show_change(int64_t by) {
    _change = by;
    // Up or down in words a screen reader and a colour-blind player both get: an arrow and the amount.
    if (by > 0) {
        change_label->set_number(by, by_amount, _texts().rise);
        change_label->set_variant("up");
    } else if (by < 0) {
        change_label->set_number(-by, by_amount, _texts().fall);
        change_label->set_variant("down");
    } else {
        change_label->set_text("");
        change_label->set_variant("");
    }
}

// With nothing held, the row hides the separator and the quantity, while the purchase panel goes
// on showing 0.
void BaseItem::_show_holding() {
    const int64_t held = quantity_owned();
    quantity_label->set_text(std::to_string(held));
    panel_quantity->set_text(std::to_string(held));
    colon_label->set_visible(held > 0);
    quantity_label->set_visible(held > 0);
}

// Redraws the name, price and holding from their sources. The change label is not included, so
// load_run restores it separately.
void BaseItem::update_ui() {
    name_label->clear();
    name_label->set_markup(item_name_bbc);
    panel_item_name->set_text(item_name);
    _show_price();
    _show_holding();
}

void BaseItem::update_money_ui() {
    const Global& g = _run();
    // Every row hears every announcement: the amounts are kept as announced and drawn when the purchase
    // panel shows them or the tree is read whole.
    _money_cash = g.cash();
    _money_debt = g.debt();
    _money_due = true;
    if (purchase_panel->visible()) _draw_money();
    // Cash moved while the row is open (the shark paid, say): Buy and Sell are judged again.
    if (hbox_buy_sell->visible()) can_buy_or_sell();
}

// Draws the amounts last announced and clears the flag, so repeated calls cost nothing until money
// moves again.
void BaseItem::_draw_money() {
    if (!_money_due) return;
    _money_due = false;
    panel_cash->set_number(_money_cash, comma_sep);
    panel_debt->set_number(_money_debt, comma_sep);
}

// A screen of another type gives an empty reference, which is why the users of city test it before
// each use.
void BaseItem::set_city(CityScreen& new_city) { city = NodeRef<BaseCity>(dynamic_cast<BaseCity*>(&new_city)); }

// Leaves the back action alone, so a caller that has already bound it elsewhere keeps its binding.
// go_back_close_buttons is the variant that also returns it to the city.
void BaseItem::close_buttons() {
    hbox_buy_sell->hide();
    button->show();
}

void BaseItem::go_back_close_buttons() {
    if (BaseCity* c = city.get()) c->connect_back_button();
    hbox_buy_sell->hide();
    button->show();
}

// Opens the row in a fixed order: the buttons are judged before they appear, and the row opened
// earlier is closed before this one shows its own. If this very row were still noted as open,
// closing it after show() would hide the buttons again.
void BaseItem::_on_Button_button_up() {
    Front& front = services(*this).front;
    front.connect_back_button(*this, "go_back_close_buttons", [this] { go_back_close_buttons(); });
    can_buy_or_sell();
    front.open_item(*this);  // closes the row open before
    hbox_buy_sell->show();
    button->hide();
}

// The back action closes the history first; the closed handler set in the constructor then gives
// it back to the row.
void BaseItem::_on_ButtonHistory_pressed() {
    services(*this).front.connect_back_button(*_price_history, "close", [this] { _price_history->close(); });
    _price_history->open(item_name, item_color);
}

// Buy needs room for one more unit and cash for one, so cash equal to the price is enough. When
// both are lacking, the full stash is the reason given. Larger quantities are judged later by
// _why_not.
void BaseItem::can_buy_or_sell() {
    const int64_t cash = _run().cash();
    const int64_t held = quantity_owned();
    // Why not, in the player's words, shown with the button: a dimmed Buy alone does not say it.
    const bool full = held >= Global::MAX_QUANTITY, short_of_cash = current_price() > cash;
    button_buy->set_disabled(full || short_of_cash, full ? _texts().stash_full : _texts().not_enough_cash);
    button_sell->set_disabled(!(held > 0), _texts().none_held);
}

// Prepares the line that describes the trade and the cash it would leave. Quantity, total and
// message are copied into members, so the text built later still describes this moment even if the
// price or buysell_message has changed since.
void BaseItem::_set_action_text(int64_t quantity) {
    const int64_t total = quantity * current_price();
    // Put together when read: a drag of the slider moves it many times before anyone looks.
    _action_message = buysell_message;
    _action_quantity = quantity;
    _action_total = total;
    panel_action->set_text_from([this] {
        return _action_message +
               fill(_texts().action, {{"units", std::to_string(_action_quantity)}, {"item", item_name}, {"cost", comma_sep(_action_total)}});
    });
    // Buying 3 units at 50 with 100 in cash leaves -50, which is shown as 50 with the shortfall
    // text; selling them would show 250.
    const int64_t after = _run().cash() + (isBuying ? -total : total);
    cash_after->set_number(after, cash_left, after < 0 ? _texts().cash_after_short : _texts().cash_after);
}

void BaseItem::_step(int64_t by) {
    // The slider clamps to its range and reports the change as a drag would.
    quantity_slider->set_value(quantity_slider->value() + by);
}

// Sets the slider up for the trade and opens the panel. isBuying is set before the slider is
// touched, because moving the slider runs _set_action_text, which adds or subtracts the total
// according to it.
void BaseItem::_on_ShowPopup_pressed(bool buy) {
    auto& svc = services(*this);
    svc.front.connect_back_button(*this, "_on_ButtonClose_pressed", [this] { _on_ButtonClose_pressed(); });
    quantity_slider->show();
    const int64_t quantity_owned = this->quantity_owned();
    if (buy) {
        isBuying = true;
        // The number of whole units the cash can pay for: 1000 at a price of 300 gives 3.
        int64_t a = svc.global.cash() / current_price();
        if (a > Global::MAX_QUANTITY) a = Global::MAX_QUANTITY - quantity_owned;
        svc.console.print("Max buy " + std::to_string(a));
        // Cash would allow more than there is room for, so the room sets the limit. If the limit
        // were 100 with 30 held, cash for 80 units would end here with a maximum of 70; cash for
        // 250 was already cut to 70 above and takes the next branch.
        if (a > Global::MAX_QUANTITY - quantity_owned) {
            quantity_slider->set_max(Global::MAX_QUANTITY - quantity_owned);
            quantity_slider->set_value(1);
        } else if (a > 1) {
            quantity_slider->set_max(a);
            quantity_slider->set_value(1);
        } else if (a == 1) {
            // With a single unit there is nothing to choose, so the slider is hidden and the
            // quantity fixed.
            quantity_slider->set_value(1);
            quantity_slider->hide();
        } else {
            quantity_slider->set_value(0);
            quantity_slider->hide();
        }
        buysell_message = _texts().buy;
        hbox_purchased_message->hide();
        hbox_spacer->show();
    } else {
        isBuying = false;
        if (quantity_owned > 0) {
            // Selling starts from the whole holding. The maximum goes first, since the slider
            // clamps its value to the range it has at that moment.
            quantity_slider->set_max(quantity_owned);
            quantity_slider->set_value(quantity_owned);
            if (quantity_owned == 1) quantity_slider->hide();
        } else {
            quantity_slider->set_value(0);
            quantity_slider->hide();
        }
        buysell_message = _texts().sell;
        hbox_purchased_message->show();
        hbox_spacer->hide();
    }
    // The stepper buttons only move the slider, so they are shown and hidden with it.
    hbox_steppers->set_visible(quantity_slider->visible());
    // Needed even though the slider reports its changes: the values above were set before
    // buysell_message was chosen, and an unchanged value may report nothing.
    _set_action_text(quantity_slider->value());
    purchase_warning->hide();
    // Money announced while the panel was hidden has only been stored, so it is drawn before the
    // panel appears.
    _draw_money();
    purchase_panel->popup_centered();
}

// Returns the reason a trade is refused, or an empty string when it may go ahead. The checks run
// from general to particular, so a player who cannot afford one unit hears that and not a remark
// about the chosen quantity.
std::string BaseItem::_why_not(bool buy, int64_t quantity) const {
    const auto& g = services(*this).global;
    const int64_t held = quantity_owned();
    const int64_t price = current_price();
    const RowTexts& t = _texts();
    const std::string_view item = item_name;
    if (buy) {
        const std::string limit = std::to_string(Global::MAX_QUANTITY);
        if (held >= Global::MAX_QUANTITY) return fill(t.stash_limit, {{"limit", limit}, {"item", item}});
        if (price > g.cash()) return fill(t.short_for_one, {{"price", comma_sep(price)}, {"item", item}, {"cash", comma_sep(g.cash())}});
        if (quantity < 1) return t.choose_buy;
        if (held + quantity > Global::MAX_QUANTITY) return fill(t.stash_limit, {{"limit", limit}, {"item", item}});
        // Compares by division, which avoids multiplying an unchecked quantity; the price test
        // before it prevents dividing by zero. With 100 in cash and a price of 30 the limit is 3,
        // so 4 units are refused and their cost is given as 120.
        if (price > 0 && quantity > g.cash() / price)
            return fill(t.short_for_units,
                        {{"units", std::to_string(quantity)}, {"item", item}, {"cost", comma_sep(quantity * price)}, {"cash", comma_sep(g.cash())}});
        return {};
    }
    if (held < 1) return fill(t.none_to_sell, {{"item", item}});
    if (quantity < 1) return t.choose_sell;
    if (quantity > held) return fill(t.only_held, {{"held", std::to_string(held)}, {"item", item}});
    return {};
}

// The slider is what sets transaction_quantity, the quantity that the confirm button checks and
// trades.
void BaseItem::_on_QuantitySlider_value_changed(int64_t value) {
    transaction_quantity = value;
    _set_action_text(value);
}

// Only the panel closes; the row keeps its Buy and Sell buttons, and the next back action closes
// those.
void BaseItem::_on_ButtonClose_pressed() {
    services(*this).front.connect_back_button(*this, "go_back_close_buttons", [this] { go_back_close_buttons(); });
    purchase_panel->hide();
}

void BaseItem::_on_ButtonConfirm_pressed() {
    // Judged again now: the panel may have opened on a stale button or with cash that has since moved.
    if (const std::string reason = _why_not(isBuying, transaction_quantity); !reason.empty()) {
        services(*this).console.print("Nothing was " + std::string(isBuying ? "bought" : "sold") + ": " + reason);
        can_buy_or_sell();
        // Reopening sets the slider to limits that fit the present cash and holding. It also hides
        // the warning, so the reason must be shown after it.
        _on_ShowPopup_pressed(isBuying);
        purchase_warning->set_text(reason);
        purchase_warning->show();
        return;
    }
    if (isBuying)
        buy_confirm();
    else
        sell_confirm();
    can_buy_or_sell();
    services(*this).front.connect_back_button(*this, "go_back_close_buttons", [this] { go_back_close_buttons(); });
    purchase_panel->hide();
    // The slider is reset only after the trade, because moving it changes transaction_quantity.
    // The full range is restored here since _on_ShowPopup_pressed does not set a maximum in all
    // its branches.
    quantity_slider->set_value(0);
    quantity_slider->set_min(1);
    quantity_slider->set_max(Global::MAX_QUANTITY);
}

// A refusal by Global leaves the purchase record and the labels as they were. Otherwise 3 units at
// 50 add 150 to money_spent and 3 to num_purchased.
void BaseItem::buy_confirm() {
    if (!services(*this).global.buy_item(item_name, current_price(), transaction_quantity)) return;
    const int64_t q = quantity_slider->value();
    money_spent += q * current_price();
    num_purchased += q;
    _show_purchase_record();
    _show_holding();
}

void BaseItem::sell_confirm() {
    // The purchase record shrinks by the share sold of what was held before the sale.
    const int64_t held_before = quantity_owned();
    if (!services(*this).global.sell_item(item_name, current_price(), transaction_quantity)) return;
    // With 1000 spent and 10 held, selling 4 takes off 1000 * 4 / 10 = 400 and leaves 600. The
    // division drops fractions, and the test avoids dividing by zero.
    if (held_before > 0) money_spent -= (money_spent * transaction_quantity) / held_before;
    num_purchased -= transaction_quantity;
    _show_purchase_record();
    _show_holding();
}

// Sells the whole holding without asking, for a row that leaves the market. With nothing held it
// stops early, so neither a receipt nor an AutoSale event is produced.
void BaseItem::sell_all() {
    buysell_message = " ";
    const int64_t held = quantity_owned();
    if (held <= 0) return;
    // The receipt is written before the sale, using the quantity read above; without a city or a
    // receipt sender the sale still goes through.
    if (BaseCity* c = city.get()) {
        if (SenderItems* receipts = c->sender_items()) receipts->generate_receipt_messages(item_name, current_price(), held);
    }
    services(*this).global.mark_event(RunEvent::AutoSale);
    services(*this).global.sell_item(item_name, current_price(), held);
    _show_holding();
}

// An empty string means nothing is held.
std::string BaseItem::get_inventory_info() const {
    const int64_t held = quantity_owned();
    if (held > 0) return fill(_texts().holding, {{"units", std::to_string(held)}, {"item", item_name}});
    return {};
}

const RowTexts& BaseItem::_texts() const { return *_row_texts; }

void BaseItem::_show_purchase_record() {
    inventory_message->set_text(fill(_texts().last_bought, {{"units", std::to_string(num_purchased)}, {"spent", comma_sep(money_spent)}}));
}

// Price and quantity are not saved here because they belong to Global; this part holds only what
// the row alone knows.
platform::Json BaseItem::save_run() const {
    return {{"spent", money_spent}, {"bought", num_purchased}, {"change", _change}, {"record", inventory_message->text()}};
}

// Checks all four values before changing any, and with apply false stops there. bought may be
// negative, since sell_confirm subtracts without a floor.
bool BaseItem::load_run(const platform::Json& part, bool apply) {
    auto spent = kept::money(part, "spent"), bought = kept::integer(part, "bought", -kept::MONEY_LIMIT, kept::MONEY_LIMIT);
    auto change = kept::money(part, "change");
    auto record = kept::text(part, "record", 256);
    if (!spent || !bought || !change || !record) return false;
    if (!apply) return true;
    money_spent = *spent;
    num_purchased = *bought;
    // The line is restored as saved text and not rebuilt from the numbers, so a row that had no
    // record yet stays blank.
    inventory_message->set_text(*record);
    _show_change(*change);
    // Reads price and holding from Global, so the run's own figures must be restored before this
    // part is applied.
    update_ui();
    return true;
}

// Draws a fresh price first, because _show_price reads it back from Global. The holding is also
// read from there, so it shows as empty only once Global has cleared it.
void BaseItem::reset_item() {
    _draw_starting_price();
    _show_change(0);
    _show_price();
    _show_holding();
    money_spent = 0;
    num_purchased = 0;
    buysell_message = " ";
}

}  // namespace game
