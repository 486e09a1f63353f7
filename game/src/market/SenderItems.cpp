/*
 * Writes the receipt for an item's units that were sold automatically. One filled text serves both
 * the city's popup and the message emitted through send_message. If the front has no BaseCity the
 * popup is skipped, and the message still goes out.
 */
#include "game/market/SenderItems.h"

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/market/BaseItem.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"
#include "platform/Console.h"

namespace game {

void SenderItems::generate_receipt_messages(const std::string& item_name, int64_t current_price, int64_t quantity_owned) {
    auto& svc = services(*this);
    svc.console.print("Send receipt message called in receipt sender.");
    // 40 units at a price of 250 give 10,000, shown with separators in the text.
    const int64_t value = current_price * quantity_owned;
    auto* district = dynamic_cast<BaseDistrict*>(svc.front.district());
    std::string new_item;
    if (district) {
        // The sale runs after the rise that revealed this row, so the level already counts it.
        if (BaseItem* revealed = district->row(district->num_of_visible_items + district->item_level() - 1)) new_item = revealed->item_name;
    }
    const std::string body = fill(svc.content.city_texts.auto_sell_body,
                                  {{"new_item", new_item}, {"units", std::to_string(quantity_owned)}, {"item", item_name}, {"value", comma_sep(value)}});
    // message_object, when set, supplies the message to fill; otherwise a plain BaseMessage is
    // used.
    auto message = message_object ? message_object() : std::make_unique<BaseMessage>();
    message->set_title(item_name + " " + message_title);
    message->set_body(body);
    if (auto* city = dynamic_cast<BaseCity*>(svc.front.city())) city->show_auto_sell_popup(body);
    send_message.emit(message);
}

}  // namespace game
