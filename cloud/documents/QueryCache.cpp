/*
 * Keeps finished query answers as text and decides, commit by commit, which of them survive. A
 * caller reads generation, passes it to find and, on a miss, runs its query and hands the result
 * to store with that same number. changed takes the documents of a commit, raises the generation
 * of each collection touched and tests the documents against that collection's entries. One mutex
 * guards the map, the recency list, the generations and the byte total, which have to move
 * together.
 */
#include "cloud/documents/QueryCache.h"

namespace velquor::cloud {

namespace {

using json = nlohmann::ordered_json;

// A bound admits only keys of its own type rank. With an exclusive lower bound of 10, a key of 10
// compares as 0 and is refused, while 11 passes.
bool within(const OrderKey& key, const DocumentQuery& q) {
    if (q.lower) {
        auto lo = order_key(q.lower->value);
        if (!lo || lo->rank != key.rank) return false;
        int c = compare_order(key, *lo);
        if (c < 0 || (c == 0 && !q.lower->inclusive)) return false;
    }
    if (q.upper) {
        auto hi = order_key(q.upper->value);
        if (!hi || hi->rank != key.rank) return false;
        int c = compare_order(key, *hi);
        if (c > 0 || (c == 0 && !q.upper->inclusive)) return false;
    }
    return true;
}

std::optional<OrderKey> field_key(const json& fields, const std::string& field) {
    auto it = fields.find(field);
    if (it == fields.end()) return std::nullopt;
    return order_key(*it);
}

}  // namespace

bool QueryCache::affected(const Entry& e, const DocumentChange& c) {
    const auto& q = e.query;
    if (c.collection != q.collection) return false;
    if (e.ids.count(c.id)) return true;  // in the answer: changed or gone
    if (!c.after) return false;          // gone, and never was in it
    if (!q.filter_field.empty()) {
        auto key = field_key(*c.after, q.filter_field);
        if (!key || !within(*key, q)) return false;
    }
    std::optional<OrderKey> key;
    if (q.order_field != "__name__") {
        key = field_key(*c.after, q.order_field);
        if (!key) return false;  // left out of a query ordered by a field it lacks
    }
    if (e.count < q.limit) return true;
    // A full answer changes only if the document now sorts before its last result.
    int order = 0;
    // Equal keys fall back to the id, and descending turns both around. With a last result of
    // score 500 and id m, a new 500 with id p gives 1 and enters a descending answer, while id c
    // gives -1 and does not.
    if (key && e.last_key) order = compare_order(*key, *e.last_key);
    if (order == 0) order = c.id < e.last_id ? -1 : c.id > e.last_id ? 1 : 0;
    return q.descending ? order > 0 : order < 0;
}

uint64_t QueryCache::generation(const std::string& collection) {
    std::lock_guard lock(_mutex);
    return _generations[collection];
}

std::shared_ptr<const std::string> QueryCache::find(const std::string& key, uint64_t generation) {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(key);
    // Entries in the map carry their collection's current generation, since changed either drops
    // or renumbers them, so a mismatch means the caller's number was read before a later write.
    if (it == _entries.end() || it->second.generation != generation) return nullptr;
    _lru.splice(_lru.begin(), _lru, it->second.lru);
    return it->second.answer;
}

void QueryCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    _bytes -= it->second.answer->size();
    _lru.erase(it->second.lru);
    _entries.erase(it);
}

void QueryCache::store(const std::string& key, uint64_t generation, const DocumentQuery& query, const std::vector<StoredDocument>& docs,
                       std::shared_ptr<const std::string> answer) {
    // One answer may take a sixteenth of the room, 4 MiB of 64, so the eviction below can always
    // make space.
    if (answer->size() > MAX_BYTES / 16) return;
    std::lock_guard lock(_mutex);
    // Written to since the query ran: the answer may already be stale.
    if (_generations[query.collection] != generation) return;
    // The old entry goes first, so its bytes do not count against the new one and _lru holds each
    // key once.
    if (auto it = _entries.find(key); it != _entries.end()) erase(it);
    while (!_entries.empty() && (_entries.size() >= MAX_ENTRIES || _bytes + answer->size() > MAX_BYTES)) erase(_entries.find(_lru.back()));
    _lru.push_front(key);
    Entry e{generation, query, {}, docs.size(), std::nullopt, "", answer, _lru.begin()};
    for (const auto& d : docs) e.ids.insert(d.id);
    if (!docs.empty()) {
        e.last_id = docs.back().id;
        if (query.order_field != "__name__") e.last_key = field_key(decode_fields(docs.back().encoded), query.order_field);
    }
    _bytes += answer->size();
    _entries.emplace(key, std::move(e));
}

void QueryCache::changed(const std::vector<DocumentChange>& changes) {
    if (changes.empty()) return;
    std::lock_guard lock(_mutex);
    std::unordered_set<std::string> collections;
    for (const auto& c : changes)
        if (collections.insert(c.collection).second) ++_generations[c.collection];
    for (auto it = _entries.begin(); it != _entries.end();) {
        auto& e = it->second;
        if (!collections.count(e.query.collection)) {
            ++it;
            continue;
        }
        bool hit = false;
        for (const auto& c : changes) hit = hit || affected(e, c);
        if (hit) {
            auto next = std::next(it);
            erase(it);
            it = next;
        } else {
            e.generation = _generations[e.query.collection];
            ++it;
        }
    }
}

}  // namespace velquor::cloud
