/*
 * Plays one game through its screen controls. A path or a market row supplies a control, the
 * driver is asked to press or slide it, and the effect is read back from the run's holdings. When
 * the driver refuses, its reason stays in _last_error, which a later success does not clear.
 * Controls and rows are found on first use and kept as node references for later calls. A trade
 * follows a fixed order: open the row if needed, choose buy or sell, set the quantity, confirm,
 * then close the popup the trade may have raised.
 */
#include "SimGame.h"

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "game/market/BaseItem.h"

namespace sim {

using platform::Json;

SimGame::SimGame(uint64_t seed, game::Content content, const std::filesystem::path& data_dir,
                 std::function<void(const Json&)> record) {
    headless::Options options;
    options.seed = seed;
    options.data_dir = data_dir;
    options.offline = true;
    options.network_wait = 0;
    options.keep_run = false;  // thousands of runs, none of them a player's
    options.record = std::move(record);
    _driver = std::make_unique<headless::Driver>(std::move(options), std::move(content));
}

// Only a hit is really cached: a path that resolves to nothing leaves an empty reference in the
// map, so the next call searches the tree again.
engine::Control* SimGame::control(const std::string& path) {
    auto& ref = _controls[path];
    if (engine::Control* c = ref.get()) return c;
    engine::Node* root = _driver->game().tree().root();
    auto* c = root ? dynamic_cast<engine::Control*>(engine::resolve_path(*root, path)) : nullptr;
    ref = engine::NodeRef<engine::Control>(c);
    return c;
}

// The key is the pointer, not the text, so callers must pass strings that live as long as this
// object. A reused buffer with new text would return the control of the old text.
engine::Control* SimGame::control(const char* path) {
    auto& ref = _literal_controls[path];
    if (engine::Control* c = ref.get()) return c;
    // The explicit string picks the other overload; passing `path` as it is would call this one
    // again without end.
    engine::Control* c = control(std::string(path));
    ref = engine::NodeRef<engine::Control>(c);
    return c;
}

bool SimGame::usable(const std::string& path) { return usable(control(path)); }

// An answer without an "ok" field counts as a refusal.
bool SimGame::_answer(const Json& answer) {
    if (answer.value("ok", false)) return true;
    _last_error = answer.value("error", std::string{});
    return false;
}

// Here an empty string means the command was accepted.
bool SimGame::_verdict(std::string error) {
    if (error.empty()) return true;
    _last_error = std::move(error);
    return false;
}

bool SimGame::press(engine::Control* c) {
    if (!c) {
        _last_error = "no such control";
        return false;
    }
    static const std::string PRESS = "press";
    return _verdict(_driver->act_quietly(PRESS, *c, _no_args));
}

bool SimGame::slide(engine::Slider* s, int64_t value) {
    static const std::string SLIDE = "slide";
    return s && _verdict(_driver->act_quietly(SLIDE, *s, Json{{"value", value}}));
}

bool SimGame::back() { return _answer(_driver->handle(Json{{"cmd", "back"}})); }

// The list is built once and then kept. While the group has no items it stays empty, so the next
// call tries again.
const std::vector<Row>& SimGame::rows() {
    if (!_rows.empty()) return _rows;
    for (engine::Node* n : _driver->game().tree().members("item")) {
        auto* item = dynamic_cast<game::BaseItem*>(n);
        if (!item) continue;
        auto find = [&](const char* name) { return dynamic_cast<engine::Control*>(engine::resolve_path(*item, name)); };
        Row r;
        r.item = item->item_name;
        r.row = engine::NodeRef<engine::Control>(item);
        r.open = engine::NodeRef<engine::Control>(find("Button"));
        r.buy = engine::NodeRef<engine::Control>(find("ButtonBuy"));
        r.sell = engine::NodeRef<engine::Control>(find("ButtonSell"));
        r.confirm = engine::NodeRef<engine::Control>(find("ButtonConfirm"));
        r.quantity = engine::NodeRef<engine::Slider>(dynamic_cast<engine::Slider*>(find("QuantitySlider")));
        _rows.push_back(std::move(r));
    }
    return _rows;
}

// The unchecked cast holds because rows() stores only nodes that passed a dynamic_cast to
// BaseItem.
int64_t SimGame::price(const Row& r) {
    // The row keeps where the run holds its price; the run's own lookup goes by the item's name.
    if (engine::Control* row = r.row.get()) return static_cast<game::BaseItem*>(row)->current_price();
    return run().price(r.item);
}

bool SimGame::row_shown(const Row& r) const {
    engine::Control* row = r.row.get();
    return row && row->is_visible_in_tree();
}

namespace {

// The slider's value when it is not shown: the panel then moves its one possible quantity.
int64_t quantity_after(engine::Slider* s, int64_t units) {
    if (!s->is_visible_in_tree()) return s->value();
    // With a range of 1 to 8, a request for 20 becomes 8 and a request for 5 stays 5.
    return std::min(std::max(units, s->min()), s->max());
}

}  // namespace

int64_t SimGame::buy(const Row& r, int64_t units) {
    if (units <= 0 || !row_shown(r)) return 0;
    const int64_t before = run().held(r.item);
    // A row opened earlier today is still open: its cover is hidden and its buttons are shown.
    if (usable(r.open.get()) && !press(r.open.get())) return 0;
    if (!press(r.buy.get())) return 0;
    engine::Slider* s = r.quantity.get();
    if (s && s->is_visible_in_tree()) slide(s, quantity_after(s, units));
    // Whether the slide and this press were accepted is not looked at: the change in holdings
    // below tells what moved. With 3 held before and 8 after, the result is 5.
    press(r.confirm.get());
    _close_auto_sale();
    return run().held(r.item) - before;
}

int64_t SimGame::sell(const Row& r, int64_t units) {
    if (units <= 0 || !row_shown(r) || run().held(r.item) <= 0) return 0;
    const int64_t before = run().held(r.item);
    if (usable(r.open.get()) && !press(r.open.get())) return 0;
    if (!press(r.sell.get())) return 0;
    engine::Slider* s = r.quantity.get();
    // A slider already at the wanted quantity is left alone, which spares one input.
    if (s && s->is_visible_in_tree() && s->value() != quantity_after(s, units)) slide(s, quantity_after(s, units));
    press(r.confirm.get());
    _close_auto_sale();
    return before - run().held(r.item);
}

void SimGame::_close_auto_sale() {
    // A trade that moves the market's level sells the lowest row's stock and says so in a popup.
    if (usable("AutoSellPopup/CloseAutosSellButton")) press("AutoSellPopup/CloseAutosSellButton");
}

bool SimGame::pay_shark() {
    if (!press("ButtonShark")) return false;
    const bool paid = press("SharkPanel/PayLoan");
    // The panel is closed even when the payment was refused, hence the result saved beforehand.
    press("SharkPanel/SharkCloseButton");
    return paid;
}

// Nothing is cached here, as the group's members can change between calls. Members without a
// Control at `path` are skipped.
std::vector<engine::Control*> SimGame::group_controls(const char* group, const char* path) {
    std::vector<engine::Control*> found;
    for (engine::Node* n : _driver->game().tree().members(group))
        if (auto* c = dynamic_cast<engine::Control*>(engine::resolve_path(*n, path))) found.push_back(c);
    return found;
}

}  // namespace sim
