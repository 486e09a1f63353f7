#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace game {

// The big events of a day, marked on the chart of a run.
enum class RunEvent { Threat, LotteryWin, RaceWin, AutoSale };

inline std::string_view run_event_name(RunEvent e) {
    switch (e) {
        case RunEvent::Threat: return "threat";
        case RunEvent::LotteryWin: return "lottery_win";
        case RunEvent::RaceWin: return "race_win";
        case RunEvent::AutoSale: return "auto_sale";
    }
    return "event";
}

// The event of that name, for a run read back from disk; nothing for a name the game never writes.
inline std::optional<RunEvent> run_event_from_name(std::string_view name) {
    for (RunEvent e : {RunEvent::Threat, RunEvent::LotteryWin, RunEvent::RaceWin, RunEvent::AutoSale})
        if (run_event_name(e) == name) return e;
    return std::nullopt;
}

// Each item's price on one day, by name. The names are shared by every day that had the same items, so a
// day keeps only its prices (a month of days copied as trees of named entries was a large part of a run).
class DayPrices {
public:
    DayPrices() = default;
    // The prices of the map, named by names (the map's own names, in its order).
    DayPrices(std::shared_ptr<const std::vector<std::string>> names, const std::map<std::string, int64_t>& prices)
        : _names(std::move(names)) {
        _prices.reserve(prices.size());
        for (const auto& entry : prices) _prices.push_back(entry.second);
    }
    size_t size() const { return _prices.size(); }
    bool empty() const { return _prices.empty(); }
    const std::string& name(size_t i) const { return (*_names)[i]; }
    int64_t price(size_t i) const { return _prices[i]; }
    // The item's price that day; null when it had none.
    const int64_t* find(std::string_view item) const {
        for (size_t i = 0; i < _prices.size(); ++i)
            if ((*_names)[i] == item) return &_prices[i];
        return nullptr;
    }
    // For a day read back from disk: the names in order, each once.
    static DayPrices of(const std::map<std::string, int64_t>& prices) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (const auto& entry : prices) names->push_back(entry.first);
        return DayPrices(std::move(names), prices);
    }

private:
    std::shared_ptr<const std::vector<std::string>> _names;
    std::vector<int64_t> _prices;
};

// One day of a run: what the player held when the day closed, and what happened on it. A day still
// being played has its events but no close yet.
struct DayRecord {
    int day = 0;
    bool closed = false;
    int64_t cash = 0, stock = 0, debt = 0;  // stock at that day's prices
    DayPrices prices;                        // each item's price that day
    std::vector<RunEvent> events;
};

// The story of the run so far, day by day, oldest first. Written by the run model alone.
class RunHistory {
public:
    const std::vector<DayRecord>& days() const { return _days; }
    void clear() { _days.clear(); }
    void restore(std::vector<DayRecord> days) { _days = std::move(days); }
    // The day's prices are the list's; `names_version` moves whenever its names change.
    void close_day(int day, int64_t cash, int64_t stock, int64_t debt, const std::map<std::string, int64_t>& prices, uint64_t names_version) {
        if (!_names || names_version != _names_version) {
            auto names = std::make_shared<std::vector<std::string>>();
            names->reserve(prices.size());
            for (const auto& entry : prices) names->push_back(entry.first);
            _names = std::move(names);
            _names_version = names_version;
        }
        DayRecord& r = _at(day);
        r.closed = true;
        r.cash = cash;
        r.stock = stock;
        r.debt = debt;
        r.prices = DayPrices(_names, prices);
    }
    void mark(int day, RunEvent e) { _at(day).events.push_back(e); }

private:
    DayRecord& _at(int day) {
        if (_days.empty() || _days.back().day < day) {
            _days.emplace_back();
            _days.back().day = day;
            return _days.back();
        }
        for (DayRecord& r : _days)
            if (r.day == day) return r;
        // A day before the last recorded one (a skip back by the developer keys): it joins the last.
        return _days.back();
    }
    std::vector<DayRecord> _days;
    std::shared_ptr<const std::vector<std::string>> _names;  // of the last day closed
    uint64_t _names_version = 0;
};

}  // namespace game
