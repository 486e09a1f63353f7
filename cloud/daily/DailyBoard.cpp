/*
 * Keeps the scores of a few days ranked in memory. The public methods lock _mutex and get their
 * day through _day, which loads and sorts it on first use, so a load also runs under the lock.
 * ranked holds the order and by_uid tells quickly who has posted; both must change together.
 */
#include "cloud/daily/DailyBoard.h"

#include <algorithm>

namespace velquor::cloud {

// The uid settles what score and time leave equal, so the order is total and no two players share
// a rank. Sorting and inserting must both use it.
bool DailyBoard::_before(const DailyScore& a, const DailyScore& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.posted_us != b.posted_us) return a.posted_us < b.posted_us;
    return a.uid < b.uid;
}

DailyBoard::Day& DailyBoard::_day(const std::string& day) {
    auto it = _days.find(day);
    if (it != _days.end()) return it->second;
    Day d;
    // Loaded before anything is evicted, so a load that throws leaves the kept days as they were.
    d.ranked = _load(day);
    std::sort(d.ranked.begin(), d.ranked.end(), _before);
    for (const auto& s : d.ranked) d.by_uid[s.uid] = s.score;
    // Only the most recent days stay: days sort as text in date order.
    while (_days.size() >= DAYS_KEPT) _days.erase(_days.begin());
    return _days.emplace(day, std::move(d)).first->second;
}

DailyBoard::View DailyBoard::view(const std::string& day, size_t top, const std::string& uid) {
    std::lock_guard lock(_mutex);
    Day& d = _day(day);
    View v;
    v.players = d.ranked.size();
    v.top.assign(d.ranked.begin(), d.ranked.begin() + std::min(top, d.ranked.size()));
    if (!uid.empty()) {
        if (auto it = d.by_uid.find(uid); it != d.by_uid.end()) {
            auto at = std::find_if(d.ranked.begin(), d.ranked.end(), [&](const DailyScore& s) { return s.uid == uid; });
            v.rank = size_t(at - d.ranked.begin()) + 1;
            v.score = it->second;
        }
    }
    return v;
}

bool DailyBoard::has(const std::string& day, const std::string& uid) {
    std::lock_guard lock(_mutex);
    return _day(day).by_uid.count(uid) > 0;
}

size_t DailyBoard::add(const std::string& day, DailyScore score) {
    std::lock_guard lock(_mutex);
    Day& d = _day(day);
    // The score may be here already: if the day was not in memory, _day has just loaded it from
    // storage with the new document included. Inserting again would list the player twice.
    if (d.by_uid.count(score.uid)) {
        auto at = std::find_if(d.ranked.begin(), d.ranked.end(), [&](const DailyScore& s) { return s.uid == score.uid; });
        return size_t(at - d.ranked.begin()) + 1;
    }
    d.by_uid[score.uid] = score.score;
    // With 900, 700 and 500 on the board, a later 700 goes in at index 2, before the 500, and gets
    // rank 3.
    auto at = std::upper_bound(d.ranked.begin(), d.ranked.end(), score, _before);
    at = d.ranked.insert(at, std::move(score));
    return size_t(at - d.ranked.begin()) + 1;
}

}  // namespace velquor::cloud
