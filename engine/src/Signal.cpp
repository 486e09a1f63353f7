/*
 * Keeps a signal's handlers as slots and calls them in the order they were added. _add gives each
 * slot an id that disconnect and is_connected search by. _emit works on copies, so a handler may
 * connect, disconnect or destroy the signal; afterwards _prune drops slots whose receiver has
 * died.
 */
#include "engine/Signal.h"

#include <cstring>

namespace engine {

SignalBase::~SignalBase() {
    if (_alive) *_alive = false;
}

void SignalBase::disconnect(uint64_t id) {
    for (auto it = _slots.begin(); it != _slots.end(); ++it) {
        if (it->id == id) {
            _slots.erase(it);
            return;
        }
    }
}

bool SignalBase::is_connected(uint64_t id) const {
    for (const auto& s : _slots)
        if (s.id == id) return true;
    return false;
}

uint64_t SignalBase::_add(const Node* receiver, Invoke invoke, const void* bytes, size_t size, std::shared_ptr<void> boxed) {
    Slot& slot = _slots.emplace_back();
    slot.id = ++_next_id;
    if (receiver) slot.receiver = life_of(*receiver);
    // An unset receiver also reads as expired, so bound tells a handler without a receiver from
    // one whose receiver died.
    slot.bound = receiver != nullptr;
    slot.invoke = invoke;
    std::memcpy(slot.bytes, bytes, size);  // a plain handler is trivially copyable; a boxed one is a pointer
    slot.boxed = std::move(boxed);
    return slot.id;
}

void SignalBase::_emit(void* args) {
    if (_slots.empty()) return;
    if (!_alive) _alive = std::make_shared<bool>(true);
    // The destructor clears this flag; the local copy keeps it readable after the signal is gone.
    auto alive = _alive;
    if (_slots.size() == 1) {
        // Most signals have one handler: its copy needs no list of copies.
        const Slot slot = _slots.front();
        if (!(slot.bound && slot.receiver.expired())) slot.invoke(slot.bytes, args);
    } else {
        auto slots = _slots;
        for (const auto& slot : slots) {
            if (!*alive) return;
            if (slot.bound && slot.receiver.expired()) continue;
            // An earlier handler may have disconnected this one, and the copied list would still
            // hold it.
            if (!is_connected(slot.id)) continue;
            slot.invoke(slot.bytes, args);
        }
    }
    if (*alive) _prune();
}

void SignalBase::_prune() {
    std::erase_if(_slots, [](const Slot& s) { return s.bound && s.receiver.expired(); });
}

}  // namespace engine
