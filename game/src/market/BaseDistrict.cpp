/*
 * Holds the market rows and slides a window of visible ones along them as the player's worth
 * grows. The window's place is the item level kept in Global: with 6 visible rows, level 2 shows
 * positions 2 to 7. check_level compares cash plus inventory value with the bounds of the current
 * level and moves by one level at most per call, while reset_items returns to level 0.
 */
#include "game/market/BaseDistrict.h"

#include "game/Services.h"
#include "game/market/BaseItem.h"
#include "game/run/Global.h"
#include "platform/Console.h"

namespace game {

using namespace engine;

BaseDistrict::BaseDistrict(const Content& content, std::string title)
    : District("BaseDistrict"), num_of_visible_items(content.market.num_of_visible_items) {
    district_name = &add<Label>("DistrictName", std::move(title));
    district_name->set_variant("title");
    auto& scroll = add<ScrollContainer>("ItemScroll");
    item_container = &scroll.add<VBoxContainer>("ItemContainer");
    // Rows stand in the order of the content list, and row() and the level arithmetic rely on
    // those positions.
    for (const auto& item : content.market.items) item_container->add<BaseItem>(item, content);
}

void BaseDistrict::_ready() {
    auto& g = services(*this).global;
    services(*this).front.set_district(*this);
    // Built again in the middle of a run: the window of rows stands where the run left it, without
    // selling anything a second time.
    for (int level = 0; level < g.item_level(); ++level) {
        if (BaseItem* next = row(num_of_visible_items + level)) next->show();
        if (BaseItem* lowest = row(level)) lowest->hide();
    }
}

int BaseDistrict::item_level() const { return services(*this).global.item_level(); }

BaseItem* BaseDistrict::row(int position) const {
    if (position < 0) return nullptr;
    return dynamic_cast<BaseItem*>(item_container->child(static_cast<size_t>(position)));
}

const std::string& BaseDistrict::title() const { return district_name->text(); }

void BaseDistrict::set_name(std::string new_name) { district_name->set_text(std::move(new_name)); }

void BaseDistrict::check_level() {
    auto& svc = services(*this);
    svc.console.print("Check item level.");
    const int64_t net_value = svc.global.cash() + svc.global.check_inventory_value();
    const int level = svc.global.item_level();
    // Both tables are read only below MAX_LEVEL, so at the top level nothing moves any more. The
    // bounds are strict, and level 0 cannot be lowered.
    if (level >= 0 && level < MAX_LEVEL) {
        if (net_value > RAISE_ABOVE[level]) {
            raise_level();
            return;
        }
        if (level > 0 && net_value < LOWER_BELOW[level]) {
            lower_level();
            return;
        }
    }
    svc.console.print("No change in level.");
}

// With 6 visible rows at level 0, row 6 appears, row 0 disappears and level 1 is recorded.
void BaseDistrict::raise_level() {
    auto& svc = services(*this);
    svc.console.print("Raise level!");
    const int level = svc.global.item_level();
    if (BaseItem* next = row(num_of_visible_items + level)) next->show();
    if (BaseItem* lowest = row(level)) {
        // The row is hidden at once but sold later, at the price and quantity sell_all finds when
        // it runs.
        tree()->call_deferred(*lowest, [lowest] { lowest->sell_all(); });
        lowest->hide();
    }
    svc.global.record_item_level(level + 1);
}

void BaseDistrict::finish_run() { services(*this).global.record_item_level(0); }

void BaseDistrict::reset_items() {
    services(*this).global.record_item_level(0);
    // Secret rows are in both groups, so they must be hidden after all rows are shown.
    tree()->call_group<BaseItem>("item", [](BaseItem& row) { row.show_item(); });
    tree()->call_group<BaseItem>("secret_item", [](BaseItem& row) { row.hide_item(); });
}

}  // namespace game
