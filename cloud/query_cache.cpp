/*
 * Keeps shared answers by query key, each tagged with a generation, under one mutex that also
 * guards the counters. Invalidating erases nothing: it raises the counter, so find misses when
 * asked with the new number, until store replaces the entry.
 */
#include "cloud/query_cache.h"

namespace velquor::cloud {

namespace {
constexpr size_t MAX_ENTRIES = 1024;
}

uint64_t QueryCache::generation(const std::string& collection) {
    std::lock_guard lock(_mutex);
    return _generations[collection];
}

void QueryCache::invalidate(const std::string& collection) {
    std::lock_guard lock(_mutex);
    ++_generations[collection];
}

std::shared_ptr<const std::string> QueryCache::find(const std::string& key, uint64_t generation) {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(key);
    if (it == _entries.end() || it->second.generation != generation) return nullptr;
    return it->second.answer;
}

void QueryCache::store(const std::string& key, uint64_t generation, std::shared_ptr<const std::string> answer) {
    std::lock_guard lock(_mutex);
    // A full cache is emptied whole, unless the key is already present and adds no entry.
    if (_entries.size() >= MAX_ENTRIES && !_entries.count(key)) _entries.clear();
    auto& e = _entries[key];
    if (e.answer && e.generation > generation) return;  // a newer answer is already there
    e = {generation, std::move(answer)};
}

}  // namespace velquor::cloud
