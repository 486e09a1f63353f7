/*
 * Builds the main screen of a run and takes it through its days: the constructor creates the
 * panels and wires their signals, _ready fills the labels from Global, and next_day refreshes the
 * screen before running the day's events. Picking a city renames the district and moves the day on
 * in Global. Opening the travel, shark or inbox popup disables the button bar and gives the back
 * action to that popup's close handler, which undoes both. save_run and load_run carry only what
 * the screen itself holds; cash, debt and day are read from Global.
 */
#include "game/market/BaseCity.h"

#include <algorithm>

#include "game/Services.h"
#include "game/accounts/PlayerData.h"
#include "game/ads/CityAds.h"
#include "game/events/CityEvents.h"
#include "game/events/MessageLottery.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"
#include "game/market/CashOut.h"
#include "game/market/SenderItems.h"
#include "game/market/SharkPanel.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace game {

using namespace engine;

// The order of building matters: the event and cash-out helpers at the end take references to the
// panel, button, district and ads created before them. The stored pointers refer to children of
// this node and do not own them.
BaseCity::BaseCity(const Content& content) : CityScreen("BaseCity") {
    add_to_group("city");
    add_to_group("money_ui");
    add_to_group("run_part");
    set_variant("screen");
    const CityTexts& texts = content.city_texts;
    _welcome = texts.welcome;

    auto& top = add<VBoxContainer>("TopBar");
    auto& day_row = top.add<HBoxContainer>("DayRow");
    day_row.add<Label>("DayCaption", texts.day_caption);
    label_current_day = &day_row.add<Label>("CurrentDay");
    day_row.add<Label>("DaySeparator", texts.day_separator);
    label_total_days = &day_row.add<Label>("TotalDays");
    label_player_name = &day_row.add<Label>("PlayerName");
    auto& money_row = top.add<HBoxContainer>("MoneyRow");
    money_row.add<Label>("CashCaption", texts.cash_caption);
    label_cash = &money_row.add<Label>("CashAmount");
    money_row.add<Label>("DebtCaption", texts.debt_caption);
    label_debt = &money_row.add<Label>("DebtAmount");

    district = &add<BaseDistrict>(content, texts.welcome);

    auto& bar = add<HBoxContainer>("ButtonBar");
    bar.set_variant("button_bar");
    menu_button = &bar.add<Button>("ButtonMenu", texts.menu_button);
    shark_button = &bar.add<Button>("ButtonShark", texts.shark_button);
    message_button = &bar.add<Button>("ButtonMessage", texts.inbox_button);
    message_notification = &message_button->add<Label>("MessageNotification", "0");
    message_notification->set_variant("badge");
    message_notification->hide();
    travel_button = &bar.add<Button>("ButtonTravel", texts.travel_button);
    finish_button = &bar.add<Button>("ButtonFinish", texts.finish_button);
    finish_button->hide();

    travel_popup = &add<Popup>("TravelPopup");
    travel_popup->add<Label>("TravelTitle", texts.travel_title).set_variant("title");
    travel_grid = &travel_popup->add<GridContainer>("TravelGrid", 2);
    for (int i = 0; i < content.cities.travel_buttons; ++i) {
        auto& b = travel_grid->add<Button>("TravelButton" + std::to_string(i + 1));
        // Copied for the lambda, because the loop variable is gone when the button is pressed.
        // Button names count from 1, the index from 0.
        const auto index = static_cast<size_t>(i);
        b.pressed.connect(*this, [this, index] { _on_Travel_pressed(index); });
    }
    auto& travel_close = travel_popup->add<Button>("ButtonClose", texts.travel_close);

    shark_panel = &add<SharkPanel>(texts);
    message_panel = &add<MessagePanel>(content.inbox.texts);
    // Receipts follow sales, not the calendar: with auto_send off, Sender leaves the countdown
    // alone unless send_at_next_day asks for a batch, and the sender stays out of the "sender"
    // group.
    SenderSettings receipt;
    receipt.message_title = texts.receipt_title;
    receipt.auto_send = false;
    receipt.in_sender_group = false;
    _sender_items = &message_panel->add<SenderItems>(
        "SenderItems", [] { return std::make_unique<BaseMessage>(); }, receipt);
    message_panel->listen_to(*_sender_items);
    _events = std::make_unique<CityEvents>(*this, *message_panel, content.inbox);

    auto_sell_popup = &add<Popup>("AutoSellPopup");
    auto_sell_popup->add<Label>("AutoSellTitle", texts.auto_sell_title).set_variant("title");
    auto_sell_message = &auto_sell_popup->add<Label>("AutoSellMessage");
    auto& auto_sell_close = auto_sell_popup->add<Button>("CloseAutosSellButton", texts.auto_sell_close);

    city_names = &add<CityNames>(content.cities.city_names);
    ads = &add<CityAds>();
    _cash_out = std::make_unique<CashOut>(*this, *finish_button, *district, *ads, content.shell);

    menu_button->pressed.connect(*this, [this] { _on_ButtonMenu_pressed(); });
    shark_button->pressed.connect(*this, [this] { _on_ButtonShark_pressed(); });
    message_button->pressed.connect(*this, [this] { _on_ButtonMessage_pressed(); });
    travel_button->pressed.connect(*this, [this] { _on_ButtonTravel_pressed(); });
    travel_close.pressed.connect(*this, [this] { _on_ButtonClose_pressed(); });
    shark_panel->pay_pressed.connect(*this, [this] { pay_shark(); });
    shark_panel->close_pressed.connect(*this, [this] { _on_SharkCloseButton_pressed(); });
    message_panel->close_pressed.connect(*this, [this] { _on_MessagesCloseButton_pressed(); });
    message_panel->message_added.connect(*this, [this] { _update_message_notification(); });
    auto_sell_close.pressed.connect(*this, [this] { _on_CloseAutosSellButton_pressed(); });
}

// Defined here, where CityEvents and CashOut are complete types, as the unique_ptr members need
// for deleting them.
BaseCity::~BaseCity() = default;

// Reads everything from Global instead of assuming day one, so the same path serves a new run and
// a screen rebuilt halfway through one.
void BaseCity::_ready() {
    auto& g = services(*this).global;
    _cash_out->ready();
    update_day_ui(g.current_day());
    label_total_days->set_text(std::to_string(g.total_days()));
    update_cash_ui(g.cash());
    update_debt_ui(g.debt());
    services(*this).front.set_city(*this);
    // Built again in the middle of a run: the last day offers Finish, a paid loan says so.
    if (g.current_day() >= g.total_days()) {
        travel_button->hide();
        finish_button->show();
    }
    if (g.debt() == 0) shark_panel->show_post_message();
    reset_travel_locations();
    ads->load_interstitial();
}

// The one list of buttons that enable_button_bar and disable_button_bar go through; a new bar
// button must be added here to be locked while a popup is open.
std::array<Button*, 5> BaseCity::_bar() const { return {menu_button, shark_button, message_button, travel_button, finish_button}; }

// Cash and debt redraw on every announcement, the day's interest included.
void BaseCity::update_money_ui() {
    auto& g = services(*this).global;
    label_cash->set_number(g.cash(), comma_sep);
    label_debt->set_number(g.debt(), comma_sep);
    // Race invitations the inbox holds unbuilt are not in the group.
    message_panel->show_money(g);
}

void BaseCity::update_cash_ui(int64_t amount) { label_cash->set_number(amount, comma_sep); }

// The shark panel shows the debt too, so both are refreshed together.
void BaseCity::update_debt_ui(int64_t amount) {
    label_debt->set_number(amount, comma_sep);
    shark_panel->update_debt_ui();
}

void BaseCity::update_day_ui(int day) { label_current_day->set_text(std::to_string(day)); }

// Global must already hold the new run's figures, because cash, debt and day are copied from it
// here.
void BaseCity::reset_for_new_run() {
    auto& g = services(*this).global;
    // Every popup of the last run closes: a summary left open must not finish the new one.
    for (engine::Popup* p : {travel_popup, auto_sell_popup, static_cast<engine::Popup*>(shark_panel), static_cast<engine::Popup*>(message_panel)})
        p->hide();
    _cash_out->close();
    message_panel->clear_messages();
    offer_travel();
    update_cash_ui(g.cash());
    update_debt_ui(g.debt());
    update_day_ui(g.current_day());
    _debt_paid_off = 0;
    district->set_name(_welcome);
    tree()->call_group<BaseItem>("secret_item", [](BaseItem& row) { row.hide_item(); });
    district->reset_items();
    shark_panel->reset_ui();
    _events->reset_for_new_run();
    // Cleared after the events are reset, so that a message_added signal raised on the way cannot
    // leave a count on the badge.
    message_notification->set_text("0");
    _new_messages = 0;
    message_notification->hide();
    enable_button_bar();
}

void BaseCity::offer_travel() {
    travel_button->show();
    finish_button->hide();
}

void BaseCity::clear_inbox() {
    message_panel->clear_messages();
    message_notification->hide();
    _new_messages = 0;
    message_notification->set_text("0");
}

void BaseCity::enable_button_bar() {
    for (Button* b : _bar()) b->set_disabled(false);
}

void BaseCity::disable_button_bar() {
    for (Button* b : _bar()) b->set_disabled(true);
}

void BaseCity::load_player_name() { label_player_name->set_text(services(*this).profile.record().player_name); }

void BaseCity::show_auto_sell_popup(const std::string& message) {
    auto_sell_message->set_text(message);
    auto_sell_popup->popup_centered();
}

void BaseCity::_on_CloseAutosSellButton_pressed() { auto_sell_popup->hide(); }

// Draws a different city for each travel button by removing every drawn index from the list. With
// five names the list starts as 0 1 2 3 4; drawing place 1 takes name 1 and leaves 0 2 3 4, so
// drawing place 1 again takes name 2. The list is a member, which lets its memory be reused from
// day to day.
void BaseCity::reset_travel_locations() {
    auto& rng = services(*this).random;
    const std::vector<std::string>& names = city_names->city_names;
    // The names not drawn yet, by index: a copy of every name each day cost more than the draws.
    std::vector<uint32_t>& left = _names_left;
    left.resize(names.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<uint32_t>(i);
    for (const auto& child : travel_grid->children()) {
        auto* b = dynamic_cast<Button*>(child.get());
        // When there are more buttons than names, the buttons left over keep the text they had.
        if (!b || left.empty()) continue;
        // Every remaining name can be drawn, the last one included.
        const auto i = static_cast<size_t>(rng.trunc_uniform(0, static_cast<double>(left.size())));
        b->set_text(names[left[i]]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The city names are stored in the order of the buttons, because load_run puts them back by
// position.
platform::Json BaseCity::save_run() const {
    platform::Json travel = platform::Json::array();
    for (const auto& child : travel_grid->children())
        if (auto* b = dynamic_cast<Button*>(child.get())) travel.push_back(b->text());
    return {{"travel", std::move(travel)}, {"district", district->title()}, {"unread", _new_messages}, {"debt_paid_off", _debt_paid_off}};
}

// Checks the whole part before changing anything, so a rejected part leaves the screen as it was;
// with apply false it stops after the checks. The number of saved cities must equal the number of
// travel buttons, and each must still be in the list of city names.
bool BaseCity::load_run(const platform::Json& part, bool apply) {
    const auto& names = city_names->city_names;
    auto is_city = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    auto travel = kept::texts(part, "travel", travel_grid->child_count());
    auto name = kept::text(part, "district", 256);
    auto unread = kept::integer(part, "unread", 0, 10000);
    auto paid = kept::money(part, "debt_paid_off");
    if (!travel || travel->size() != travel_grid->child_count() || !name || !unread || !paid) return false;
    for (const std::string& t : *travel)
        if (!is_city(t)) return false;
    if (!apply) return true;
    for (size_t i = 0; i < travel->size(); ++i)
        if (auto* b = dynamic_cast<Button*>(travel_grid->child(i))) b->set_text((*travel)[i]);
    // The title is not checked against the city names, because until the first trip it holds the
    // welcome text.
    district->set_name(*name);
    _new_messages = static_cast<int>(*unread);
    message_notification->set_text(std::to_string(_new_messages));
    // The badge shows only for a count above zero, as it does during play.
    message_notification->set_visible(_new_messages > 0);
    _debt_paid_off = *paid;
    return true;
}

// Makes _go_back the back action of the screen. Popups and item rows call this when they close, so
// it also runs in the middle of a day, and an offer that resume_offer brings up keeps the back
// action for itself.
void BaseCity::connect_back_button() {
    // A resumed run's threat that was waiting for an answer takes the front (and the back action) first.
    if (_events->resume_offer()) return;
    services(*this).front.connect_back_button(*this, "_go_back", [this] { _go_back(); });
}

// The handler is captured by value, so the binding stays usable after this call returns. The name
// passed along is the handler's own, as at the direct calls to connect_back_button.
void BaseCity::_bind_back(void (BaseCity::*handler)(), const char* name) {
    services(*this).front.connect_back_button(*this, name, [this, handler] { (this->*handler)(); });
}

// The back action gets the same handler as the popup's close button, so both ways out unlock the
// bar. The shark and message buttons below follow the same pattern.
void BaseCity::_on_ButtonTravel_pressed() {
    disable_button_bar();
    _bind_back(&BaseCity::_on_ButtonClose_pressed, "_on_ButtonClose_pressed");
    travel_popup->popup_centered();
}

void BaseCity::_on_ButtonClose_pressed() {
    enable_button_bar();
    connect_back_button();
    travel_popup->hide();
}

// The bar and the back action are restored before the day moves on, so anything the new day binds
// to the back action comes later and is not overwritten here.
void BaseCity::_on_Travel_pressed(size_t index) {
    auto& g = services(*this).global;
    enable_button_bar();
    connect_back_button();
    auto* b = dynamic_cast<Button*>(travel_grid->child(index));
    if (!b) return;
    // Read before the day changes, because next_day of this screen redraws the cities and this
    // button would then carry another name.
    district->set_name(b->text());
    g.next_day();
    travel_popup->hide();
}

// Brings the screen up to the day Global already stands at; it does not advance the day itself.
// The events run last, when the labels, the senders and the buttons already belong to the new day.
void BaseCity::next_day() {
    auto& g = services(*this).global;
    reset_travel_locations();
    update_day_ui(g.current_day());
    message_panel->update_senders();
    // With 30 days in total, day 29 still offers Travel and day 30 offers Finish instead.
    if (g.current_day() >= g.total_days()) {
        travel_button->hide();
        finish_button->show();
    }
    _events->run_day();
}

void BaseCity::_on_ButtonShark_pressed() {
    auto& g = services(*this).global;
    disable_button_bar();
    _bind_back(&BaseCity::_on_SharkCloseButton_pressed, "_on_SharkCloseButton_pressed");
    // The comparison is strict: cash of 500 against a debt of 500 passes false.
    shark_panel->open(g.cash() > g.debt());
}

void BaseCity::pay_shark() {
    auto& g = services(*this).global;
    // Taken before the payment, since the debt in Global may be gone afterwards. The label is then
    // redrawn from Global whether or not the payment went through.
    _debt_paid_off = g.debt();
    if (g.pay_shark()) shark_panel->show_post_message();
    update_debt_ui(g.debt());
}

void BaseCity::_on_SharkCloseButton_pressed() {
    enable_button_bar();
    shark_panel->hide();
    connect_back_button();
}

// Opening the inbox counts as reading it: the unread count returns to zero and the badge
// disappears. The count is cleared after open(), so messages announced while the panel opens are
// counted as read too.
void BaseCity::_on_ButtonMessage_pressed() {
    disable_button_bar();
    _bind_back(&BaseCity::_on_MessagesCloseButton_pressed, "_on_MessagesCloseButton_pressed");
    message_panel->open();
    _new_messages = 0;
    message_notification->set_text("0");
    // Lottery offers may have been waiting since earlier days, so their buttons are brought up to
    // date when the player sees them.
    tree()->call_group<LotteryOffer>("lottery_message", [](LotteryOffer& m) { m.update_buttons(); });
    message_notification->hide();
}

void BaseCity::_on_MessagesCloseButton_pressed() {
    enable_button_bar();
    message_panel->hide();
    connect_back_button();
}

// The screen only announces the wish; opening the menu is left to whoever listens.
void BaseCity::_on_ButtonMenu_pressed() { show_menu.emit(); }

// Runs once for each message_added signal, so a batch raises the count by as many signals as the
// panel sends.
void BaseCity::_update_message_notification() {
    _new_messages += 1;
    message_notification->set_text(std::to_string(_new_messages));
    message_notification->show();
}

}  // namespace game

namespace game {

void BaseCity::send_lottery_message(const std::string& title, const std::string& body) { message_panel->add_lotto_message(title, body); }

void BaseCity::send_horse_racing_message(const std::string& title, const std::string& body) {
    message_panel->add_horse_racing_message(title, body);
}

}  // namespace game
