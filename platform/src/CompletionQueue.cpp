#include "CompletionQueue.h"

#include <algorithm>
#include <utility>

namespace platform {

void CompletionQueue::push(uint64_t id, HttpClient::Done done, HttpResponse response) {
    _items.push_back(Item{_next_seq++, id, std::move(done), std::move(response)});
}

bool CompletionQueue::cancel(uint64_t id) {
    auto it = std::find_if(_items.begin(), _items.end(), [id](const Item& i) { return i.id == id; });
    if (it == _items.end()) return false;
    _items.erase(it);
    return true;
}

void CompletionQueue::run() {
    const uint64_t limit = _next_seq;
    while (!_items.empty() && _items.front().seq < limit) {
        // Taken out before the call, so that the callback may send, cancel or poll freely.
        Item item = std::move(_items.front());
        _items.pop_front();
        if (item.done) item.done(std::move(item.response));
    }
}

}  // namespace platform
