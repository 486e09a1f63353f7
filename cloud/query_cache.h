#pragma once
// Answers of queries kept until the next write to their collection: the leaderboard's top 100 is read
// far more often than it changes, and building it from the database costs more than serving it.
// A write bumps the collection's generation after it commits and before it is acknowledged, and an
// answer is stored under the generation read before its query ran, so a stale answer is never served.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velquor::cloud {

class QueryCache {
public:
    uint64_t generation(const std::string& collection);
    void invalidate(const std::string& collection);

    std::shared_ptr<const std::string> find(const std::string& key, uint64_t generation);
    void store(const std::string& key, uint64_t generation, std::shared_ptr<const std::string> answer);

private:
    struct Entry {
        uint64_t generation;
        std::shared_ptr<const std::string> answer;
    };
    std::mutex _mutex;
    std::unordered_map<std::string, uint64_t> _generations;
    std::unordered_map<std::string, Entry> _entries;
};

}  // namespace velquor::cloud
