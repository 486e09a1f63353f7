#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/content/Content.h"

namespace game {

// An item's prices over the run so far: a sparkline and the same story in words, as a sheet that opens
// from the item's row.
class PriceHistory : public engine::Popup {
public:
    explicit PriceHistory(const RowTexts& texts);
    std::string_view type_name() const override { return "PriceHistory"; }

    // Opens on the prices the run has seen of the item, drawn in its colour.
    void open(const std::string& item_name, engine::Color color);
    void close();
    engine::Signal<> closed;

    // What the chart shows, in words: a screen reader's (and anyone's) reading of it.
    std::string summary(const std::vector<int64_t>& prices) const;

private:
    const RowTexts& _texts;
    engine::Label* _title = nullptr;
    engine::Sparkline* _chart = nullptr;
    engine::Label* _summary = nullptr;
};

}  // namespace game
