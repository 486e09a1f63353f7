/*
 * Shows how one item's price has moved during the run, as a small chart with a short text beneath
 * it. Opening the popup fetches the prices from Global by item name and feeds the same list to the
 * text and the chart, so the two agree. Closing it hides the popup and then emits closed for
 * whoever opened it.
 */
#include "game/market/PriceHistory.h"

#include <algorithm>

#include "game/Services.h"
#include "game/content/Fill.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

PriceHistory::PriceHistory(const RowTexts& texts) : Popup("PriceHistory"), _texts(texts) {
    set_variant("sheet");
    _title = &add<Label>("HistoryTitle");
    _title->set_variant("title");
    _chart = &add<Sparkline>("PriceChart");
    _summary = &add<Label>("HistorySummary");
    auto& buttons = add<HBoxContainer>("HistoryButtons");
    buttons.add<Button>("HistoryClose", texts.history_close).pressed.connect(*this, [this] { close(); });
}

std::string PriceHistory::summary(const std::vector<int64_t>& prices) const {
    // Prices are at least an item's min_price, which the content holds at 1 or more.
    if (prices.empty()) return _texts.history_none;
    // One price has no range to describe, so it gets its own wording.
    if (prices.size() == 1) return fill(_texts.history_first, {{"price", comma_sep(prices.back())}});
    const auto [low, high] = std::minmax_element(prices.begin(), prices.end());
    // The list runs from oldest to newest: 40, 25, 60, 50 gives 4 days, first 40, today 50, low 25
    // and high 60.
    return fill(_texts.history_over, {{"days", std::to_string(prices.size())},
                                      {"first", comma_sep(prices.front())},
                                      {"today", comma_sep(prices.back())},
                                      {"low", comma_sep(*low)},
                                      {"high", comma_sep(*high)}});
}

void PriceHistory::open(const std::string& item_name, Color color) {
    std::vector<int64_t> prices = services(*this).global.price_history(item_name);
    _title->set_text(item_name);
    _chart->set_font_color(color);
    // Has to come before the next line, which moves the list into the chart.
    _summary->set_text(summary(prices));
    _chart->set_values(std::move(prices));
    popup_centered();
}

void PriceHistory::close() {
    hide();
    closed.emit();
}

}  // namespace game
