#include "game/market/PriceHistory.h"

#include <algorithm>

#include "game/Services.h"
#include "game/run/Global.h"
#include "game/run/TextRules.h"

namespace game {

using namespace engine;

PriceHistory::PriceHistory() : Popup("PriceHistory") {
    set_variant("sheet");
    _title = &add<Label>("HistoryTitle");
    _title->set_variant("title");
    _chart = &add<Sparkline>("PriceChart");
    _summary = &add<Label>("HistorySummary");
    auto& buttons = add<HBoxContainer>("HistoryButtons");
    buttons.add<Button>("HistoryClose", "Close").pressed.connect(*this, [this] { close(); });
}

std::string PriceHistory::summary(const std::vector<int64_t>& prices) {
    auto money = [](int64_t v) { return (v < 0 ? "-$" : "$") + comma_sep(v < 0 ? -v : v); };
    if (prices.empty()) return "No price yet.";
    if (prices.size() == 1) return "Today’s is the first price of the run: " + money(prices.back()) + ".";
    const auto [low, high] = std::minmax_element(prices.begin(), prices.end());
    return "Over " + std::to_string(prices.size()) + " days: " + money(prices.front()) + " at first, " + money(prices.back()) +
           " today. Low " + money(*low) + ", high " + money(*high) + ".";
}

void PriceHistory::open(const std::string& item_name, Color color) {
    std::vector<int64_t> prices = services(*this).global.price_history(item_name);
    _title->set_text(item_name);
    _chart->set_font_color(color);
    _summary->set_text(summary(prices));
    _chart->set_values(std::move(prices));
    popup_centered();
}

void PriceHistory::close() {
    hide();
    closed.emit();
}

}  // namespace game
