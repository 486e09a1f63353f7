#pragma once

#include <cstdint>
#include <map>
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

// One day of a run: what the player held when the day closed, and what happened on it. A day still
// being played has its events but no close yet.
struct DayRecord {
    int day = 0;
    bool closed = false;
    int64_t cash = 0, stock = 0, debt = 0;  // stock at that day's prices
    std::map<std::string, int64_t> prices;   // each item's price that day
    std::vector<RunEvent> events;
};

// The story of the run so far, day by day, oldest first. Written by the run model alone.
class RunHistory {
public:
    const std::vector<DayRecord>& days() const { return _days; }
    void clear() { _days.clear(); }
    void restore(std::vector<DayRecord> days) { _days = std::move(days); }
    void close_day(int day, int64_t cash, int64_t stock, int64_t debt, const std::map<std::string, int64_t>& prices) {
        DayRecord& r = _at(day);
        r.closed = true;
        r.cash = cash;
        r.stock = stock;
        r.debt = debt;
        r.prices = prices;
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
};

}  // namespace game
