#pragma once
// The daily challenge's boards in memory: for each recent day, every verified score in rank order, so
// that the top 100 and any player's rank are answered without a query. The documents in storage are
// the record; a day's board is read from them the first time it is asked for.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquor::cloud {

struct DailyScore {
    std::string uid;
    std::string player_name;
    std::string player_title;
    int64_t icon_index = 0;
    int64_t score = 0;
    int64_t posted_us = 0;  // ties go to who posted first
};

class DailyBoard {
public:
    using Loader = std::function<std::vector<DailyScore>(const std::string& day)>;
    static constexpr size_t DAYS_KEPT = 3;

    explicit DailyBoard(Loader load) : _load(std::move(load)) {}

    struct View {
        std::vector<DailyScore> top;
        size_t players = 0;
        std::optional<size_t> rank;  // from 1
        int64_t score = 0;
    };
    View view(const std::string& day, size_t top, const std::string& uid);
    bool has(const std::string& day, const std::string& uid);
    // A score just written; its rank.
    size_t add(const std::string& day, DailyScore score);

private:
    struct Day {
        std::vector<DailyScore> ranked;
        std::unordered_map<std::string, int64_t> by_uid;
    };
    Day& _day(const std::string& day);
    static bool _before(const DailyScore& a, const DailyScore& b);

    Loader _load;
    std::mutex _mutex;
    std::map<std::string, Day> _days;
};

}  // namespace velquor::cloud
