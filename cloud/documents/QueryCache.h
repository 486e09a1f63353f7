#pragma once
// Answers of queries, kept while the writes that come in leave them as they are: the leaderboard's top
// 100 is read far more often than a write changes it, and most writes (an entry far below the top)
// never do. A write drops exactly the answers it may change: those that hold the written document, and
// those it may now enter. Each collection has a generation that every write bumps after its commit and
// before it is acknowledged; an answer is stored only under the generation read before its query ran,
// and answers the write leaves alone are carried to the new generation, so a stale answer is never
// served. Bounded in entries and bytes, the least recently used going first.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cloud/documents/FirestoreValues.h"
#include "cloud/storage/Storage.h"

namespace velquor::cloud {

// A document as a commit left it (no fields: deleted).
struct DocumentChange {
    std::string collection;
    std::string id;
    std::optional<nlohmann::ordered_json> after;
};

class QueryCache {
public:
    static constexpr size_t MAX_ENTRIES = 1024;
    static constexpr size_t MAX_BYTES = 64u << 20;

    uint64_t generation(const std::string& collection);
    std::shared_ptr<const std::string> find(const std::string& key, uint64_t generation);
    // `docs` are the query's results in order.
    void store(const std::string& key, uint64_t generation, const DocumentQuery& query, const std::vector<StoredDocument>& docs,
               std::shared_ptr<const std::string> answer);
    // After a commit: the collections' generations move on, and the answers the changes may alter are dropped.
    void changed(const std::vector<DocumentChange>& changes);

private:
    struct Entry {
        uint64_t generation;
        DocumentQuery query;
        std::unordered_set<std::string> ids;
        size_t count = 0;
        std::optional<OrderKey> last_key;  // of the last result, when ordered by a field
        std::string last_id;
        std::shared_ptr<const std::string> answer;
        std::list<std::string>::iterator lru;
    };
    static bool affected(const Entry& entry, const DocumentChange& change);
    void erase(std::unordered_map<std::string, Entry>::iterator it);

    std::mutex _mutex;
    std::unordered_map<std::string, uint64_t> _generations;
    std::unordered_map<std::string, Entry> _entries;
    std::list<std::string> _lru;  // most recently used first
    size_t _bytes = 0;
};

}  // namespace velquor::cloud
