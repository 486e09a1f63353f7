#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Node;

// An event with arguments in a fixed order. A connection made with a receiver does nothing once the
// receiver is destroyed; destroying the signal (its owner) ends every connection. Emitting works on
// a copy of the connections, so handlers may connect, disconnect or destroy the emitter safely.
template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (_alive) *_alive = false;
    }

    uint64_t connect(Handler handler) { return _add({}, false, std::move(handler)); }
    uint64_t connect(const Node& receiver, Handler handler);  // defined in Node.h

    void disconnect(uint64_t id) {
        for (auto it = _slots.begin(); it != _slots.end(); ++it) {
            if (it->id == id) {
                _slots.erase(it);
                return;
            }
        }
    }
    bool is_connected(uint64_t id) const {
        for (const auto& s : _slots)
            if (s.id == id) return true;
        return false;
    }
    void disconnect_all() { _slots.clear(); }
    size_t connection_count() const { return _slots.size(); }

    void emit(Args... args) {
        if (_slots.empty()) return;
        if (!_alive) _alive = std::make_shared<bool>(true);
        auto alive = _alive;
        if (_slots.size() == 1) {
            // Most signals have one handler: its copy needs no list of copies.
            const Slot slot = _slots.front();
            if (!(slot.bound && slot.receiver.expired())) slot.handler(args...);
        } else {
            auto slots = _slots;
            for (const auto& slot : slots) {
                if (!*alive) return;
                if (slot.bound && slot.receiver.expired()) continue;
                if (!_still_connected(slot.id)) continue;
                slot.handler(args...);
            }
        }
        if (*alive) _prune();
    }

private:
    struct Slot {
        uint64_t id;
        std::weak_ptr<const void> receiver;
        bool bound;
        Handler handler;
    };

    uint64_t _add(std::weak_ptr<const void> receiver, bool bound, Handler handler) {
        uint64_t id = ++_next_id;
        _slots.push_back(Slot{id, std::move(receiver), bound, std::move(handler)});
        return id;
    }
    bool _still_connected(uint64_t id) const { return is_connected(id); }
    void _prune() {
        std::erase_if(_slots, [](const Slot& s) { return s.bound && s.receiver.expired(); });
    }

    std::vector<Slot> _slots;
    uint64_t _next_id = 0;
    // Made by the first emit that has someone to call: only an emit in progress needs to know.
    std::shared_ptr<bool> _alive;
};

}  // namespace engine
