#pragma once

#include "game/inbox/Sender.h"

namespace game {

// The scheduled sender of lotto offers: a plain sender whose template is the offer.
class SenderLottery : public Sender {
public:
    using Sender::Sender;
    std::string_view type_name() const override { return "SenderLottery"; }
};

}  // namespace game
