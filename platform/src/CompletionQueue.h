#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include <platform/HttpClient.h>

namespace platform {

// Finished requests waiting for the next poll. Shared by the clients so that "never from inside
// send" and "never after cancel" hold the same way everywhere.
class CompletionQueue {
public:
    void push(uint64_t id, HttpClient::Done done, HttpResponse response);
    bool cancel(uint64_t id);  // true when the id was waiting here
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }

    // Runs the completions queued before this call, oldest first. One queued by a completion waits
    // for the next run, and one cancelled by a completion is dropped.
    void run();

private:
    struct Item {
        uint64_t seq;
        uint64_t id;
        HttpClient::Done done;
        HttpResponse response;
    };
    std::deque<Item> _items;
    uint64_t _next_seq = 0;
};

}  // namespace platform
