#include "game/run/Global.h"

#include <cmath>

#include "engine/SceneTree.h"
#include "game/Calls.h"
#include "game/Services.h"
#include "game/accounts/CheckNConnection.h"
#include "game/shell/Splash.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"
#include "game/market/SharkPanel.h"
#include "game/inbox/BaseMessage.h"
#include "game/events/ThreatHandler.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"
#include "platform/DataDir.h"
#include "platform/Random.h"

namespace game {

using engine::NodeRef;

Global::Global(engine::SceneTree& tree, platform::Random& random, platform::Console& console)
    : _tree(tree), _random(random), _console(console) {
    // The phone's back request reaches the one bound handler through go_back.
    tree.back_requested.connect([this] { raise_go_back(); });
}

void Global::_refresh_items() {
    items.clear();
    for (engine::Node* n : _tree.members("item"))
        if (auto* row = dynamic_cast<BaseItem*>(n)) items.emplace_back(row);
}

void Global::ready_global() {
    _refresh_items();
    for (auto& ref : items) {
        BaseItem* row = ref.get();
        item_prices[row->item_name] = row->current_price;
        drugs[row->item_name] = ref;
    }
    update_money_group_ui();
    BaseCity* c = city.get();
    if (c)
        _tree.call_group<BaseItem>("item", [ref = NodeRef<BaseCity>(c)](BaseItem& row) {
            if (BaseCity* city = ref.get()) row.set_city(*city);
        });
}

void Global::next_day() {
    current_day += 1;
    debt = static_cast<int64_t>(INTEREST * static_cast<double>(debt));
    _tree.call_group<DayListener>("city", [](DayListener& c) { c.next_day(); });
    _tree.call_group<BaseItem>("item", [](BaseItem& row) { row.next_day(); });
    if (BaseItem* open = current_item.get()) open->close_buttons();
}

void Global::reset_game() {
    _refresh_items();
    for (auto& ref : items)
        if (BaseItem* row = ref.get()) row->reset_item();
    BaseCity* c = city.get();
    if (c) {
        c->travel_button->show();
        c->finish_button->hide();
    }
    current_day = 1;
    reward_tier = 0;
    inventory.clear();
    cash = starting_cash;
    debt = starting_debt;
    final_score = 0;
    if (c) {
        c->update_cash_ui(cash);
        c->update_debt_ui(debt);
        c->update_day_ui(current_day);
        c->debt_paid_off = 0;
    }
    BaseDistrict* d = district.get();
    if (d) d->set_name("Welcome to Velquor");
    _tree.call_group<BaseItem>("secret_item", [](BaseItem& row) { row.hide_item(); });
    if (d) d->reset_items();
    if (c) {
        c->shark_panel->reset_ui();
        if (c->threat_popup) c->threat_popup->threat_level = 0;
    }
    update_money_group_ui();
    _tree.call_group<BaseMessage>("message", [](BaseMessage& m) { m.delete_message(); });
    if (c) {
        c->message_notification->set_text("0");
        c->new_messages = 0;
        c->message_notification->hide();
        c->enable_button_bar();
    }
    // Tickets and bets still outstanding are dropped without payout or refund.
    lottery_tickets.clear();
    horse_bets.clear();
    if (BaseItem* open = current_item.get()) open->close_buttons();
}

void Global::check_reward_level() {
    if (reward_tier == 0 && cash > 100000)
        reward_tier = 1;
    else if (reward_tier == 1 && cash > 1000000)
        reward_tier = 2;
}

void Global::update_money_group_ui() {
    _tree.call_group<MoneyUi>("money_ui", [](MoneyUi& m) { m.update_money_ui(); });
}

bool Global::buy_item(const std::string& item_name, int64_t item_price, int64_t item_quantity) {
    const int64_t total = item_price * item_quantity;
    auto [entry, created] = inventory.try_emplace(item_name, 0);
    if (total <= cash && entry->second + item_quantity <= max_quantity) {
        cash -= total;
        if (BaseCity* c = city.get()) c->update_cash_ui(cash);
        update_money_group_ui();
        entry->second += item_quantity;
        _console.print("Purchased " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(total));
        if (BaseDistrict* d = district.get()) d->check_level();
        return true;
    }
    _console.print("Could not afford to buy " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(total));
    if (created) inventory.erase(entry);
    return false;
}

bool Global::sell_item(const std::string& item_name, int64_t item_price, int64_t item_quantity) {
    auto entry = inventory.find(item_name);
    if (entry == inventory.end() || entry->second < item_quantity) return false;
    entry->second -= item_quantity;
    const int64_t proceeds = item_price * item_quantity;
    cash += proceeds;
    if (BaseCity* c = city.get()) c->update_cash_ui(cash);
    update_money_group_ui();
    _console.print("Sold " + std::to_string(item_quantity) + " " + item_name + " for $" + std::to_string(proceeds));
    if (BaseDistrict* d = district.get()) d->check_level();
    check_reward_level();
    if (entry->second < 1) inventory.erase(entry);
    return true;
}

int64_t Global::check_inventory_value() {
    int64_t total = 0;
    _refresh_items();
    for (auto& ref : items) {
        BaseItem* row = ref.get();
        auto held = inventory.find(row->item_name);
        if (held == inventory.end()) continue;
        auto price = item_prices.find(row->item_name);
        total += held->second * (price == item_prices.end() ? 0 : price->second);
    }
    _console.print("Inventory value $" + std::to_string(total));
    return total;
}

std::string Global::_random_ledger_entry() {
    std::vector<std::string> names;
    for (const auto& [name, units] : inventory) names.push_back(name);
    _random.shuffle(names);
    return names.front();
}

std::string Global::loose_drugs() {
    std::string report = "Due to a big ass brain or luck, you had no product to intercept. Happy selling!";
    if (inventory.empty()) return report;
    const std::string name = _random_ledger_entry();
    int64_t& entry = inventory[name];
    const auto lost = static_cast<int64_t>(std::ceil(static_cast<double>(entry) / 2.0));
    entry -= lost;
    if (auto it = drugs.find(name); it != drugs.end()) {
        if (BaseItem* row = it->second.get()) {
            row->quantity_owned = entry;
            row->update_ui();
        }
    }
    return "You lost " + std::to_string(lost) + " " + name;
}

std::string Global::check_saved_drugs() {
    if (inventory.empty()) return {};
    const std::string name = _random_ledger_entry();
    return "You avoided losing " + std::to_string(inventory[name] / 2) + " " + name + " to law enforcement.";
}

void Global::connect_back_button(engine::Node& node, std::string function, std::function<void()> handler) {
    if (_back_connection) go_back.disconnect(_back_connection);
    back_node = NodeRef<engine::Node>(&node);
    back_function = std::move(function);
    _back_handler = handler;
    _back_connection = go_back.connect(node, std::move(handler));
}

Global::BackBinding Global::back_binding() const { return {back_node, back_function, _back_handler}; }

void Global::hand_back_action(const BackBinding& saved) {
    auto* control = dynamic_cast<engine::Control*>(saved.node.get());
    if (control && control->is_visible_in_tree() && restore_back_binding(saved)) return;
    if (auto* front = dynamic_cast<Screen*>(current_scene.get())) front->connect_back_button();
}

bool Global::restore_back_binding(const BackBinding& binding) {
    engine::Node* node = binding.node.get();
    if (!node || !binding.handler) return false;
    connect_back_button(*node, binding.function, binding.handler);
    return true;
}

void Global::restart_game() {
    Services& s = _tree.service<Services>();
    // Signing out of the saved sign-in is the account service's, which arrives with the online
    // features; until then removing its file is all that signing out means.
    s.data_dir.remove("user.auth");
    const Content& content = s.content;
    _tree.change_root_deferred([&content] { return std::make_unique<Splash>(content); });
}

void Global::connect_cnc_success(engine::Node& node, std::string function, std::function<void()> handler) {
    CheckNConnection& monitor = _tree.service<Services>().connection;
    if (_cnc_connection) monitor.connection_success.disconnect(_cnc_connection);
    connection_node = NodeRef<engine::Node>(&node);
    connection_function = std::move(function);
    _cnc_connection = monitor.connection_success.connect(node, std::move(handler));
}

}  // namespace game
