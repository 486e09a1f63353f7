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
    for (const auto& item : content.market.items) item_container->add<BaseItem>(item, content);
}

void BaseDistrict::_ready() {
    auto& g = services(*this).global;
    g.district = NodeRef<District>(this);
    // Built again in the middle of a run: the window of rows stands where the run left it, without
    // selling anything a second time.
    for (; _item_level < g.item_level(); ++_item_level) {
        if (BaseItem* next = row(num_of_visible_items + _item_level)) next->show();
        if (BaseItem* lowest = row(_item_level)) lowest->hide();
    }
}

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
    if (_item_level >= 0 && _item_level < MAX_LEVEL) {
        if (net_value > RAISE_ABOVE[_item_level]) {
            raise_level();
            return;
        }
        if (_item_level > 0 && net_value < LOWER_BELOW[_item_level]) {
            lower_level();
            return;
        }
    }
    svc.console.print("No change in level.");
}

void BaseDistrict::raise_level() {
    services(*this).console.print("Raise level!");
    if (BaseItem* next = row(num_of_visible_items + _item_level)) next->show();
    if (BaseItem* lowest = row(_item_level)) {
        tree()->call_deferred(*lowest, [lowest] { lowest->sell_all(); });
        lowest->hide();
    }
    _item_level += 1;
    services(*this).global.record_item_level(_item_level);
}

void BaseDistrict::finish_run() {
    _item_level = 0;
    services(*this).global.record_item_level(0);
}

void BaseDistrict::reset_items() {
    _item_level = 0;
    services(*this).global.record_item_level(0);
    tree()->call_group<BaseItem>("item", [](BaseItem& row) { row.show_item(); });
    tree()->call_group<BaseItem>("secret_item", [](BaseItem& row) { row.hide_item(); });
}

}  // namespace game
