#pragma once

#include <cstdint>
#include <string>

#include "game/inbox/Sender.h"

namespace game {

// The auto-sell receipt: a popup on the city screen now, and a message with the next day's delivery.
class SenderItems : public Sender {
public:
    using Sender::Sender;
    std::string_view type_name() const override { return "SenderItems"; }
    void generate_receipt_messages(const std::string& item_name, int64_t current_price, int64_t quantity_owned);
};

}  // namespace game
