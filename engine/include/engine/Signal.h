#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace engine {

class Node;
// The receiver's life token (Node::life), out of line so that a connection need not see Node.
std::weak_ptr<const void> life_of(const Node& receiver);

// A handler a signal keeps as plain bytes: a lambda holding `this` and an index or two.
template <class F, class... Args>
concept PlainHandler = std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> &&
                       sizeof(F) <= 3 * sizeof(void*) && alignof(F) <= alignof(void*) &&
                       std::is_invocable_r_v<void, const F&, Args...>;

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

    uint64_t connect(Handler handler) { return _add(nullptr, std::move(handler)); }
    uint64_t connect(const Node& receiver, Handler handler) { return _add(&receiver, std::move(handler)); }
    // A small plain handler (a lambda holding `this` and an index or two) is kept as its bytes, and every
    // such connection goes through the one function per signal type: the place that connects builds no
    // std::function of its own.
    template <class F>
        requires PlainHandler<F, Args...>
    uint64_t connect(F handler) {
        return _add(nullptr, _pack(handler));
    }
    template <class F>
        requires PlainHandler<F, Args...>
    uint64_t connect(const Node& receiver, F handler) {
        return _add(&receiver, _pack(handler));
    }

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
            if (!(slot.bound && slot.receiver.expired())) slot.call(args...);
        } else {
            auto slots = _slots;
            for (const auto& slot : slots) {
                if (!*alive) return;
                if (slot.bound && slot.receiver.expired()) continue;
                if (!_still_connected(slot.id)) continue;
                slot.call(args...);
            }
        }
        if (*alive) _prune();
    }

private:
    // A plain handler's bytes and the one function that knows their type.
    struct Plain {
        void (*invoke)(const void*, Args...);  // none: the slot's std::function is the handler
        alignas(void*) unsigned char bytes[3 * sizeof(void*)];
    };
    template <class F>
    static Plain _pack(const F& handler) {
        Plain plain;
        ::new (static_cast<void*>(plain.bytes)) F(handler);
        plain.invoke = [](const void* bytes, Args... args) { (*std::launder(static_cast<const F*>(bytes)))(args...); };
        return plain;
    }

    struct Slot {
        uint64_t id;
        std::weak_ptr<const void> receiver;
        bool bound;
        Plain plain;
        Handler handler;
        void call(Args... args) const {
            if (plain.invoke) plain.invoke(plain.bytes, args...);
            else handler(args...);
        }
    };

    // Out of line on purpose: a call is all the code a connection adds at the place it is made.
    [[gnu::noinline]] uint64_t _add(const Node* receiver, const Plain& plain) {
        uint64_t id = ++_next_id;
        _slots.push_back(Slot{id, receiver ? life_of(*receiver) : std::weak_ptr<const void>{}, receiver != nullptr, plain, {}});
        return id;
    }
    [[gnu::noinline]] uint64_t _add(const Node* receiver, Handler handler) {
        uint64_t id = ++_next_id;
        _slots.push_back(Slot{id, receiver ? life_of(*receiver) : std::weak_ptr<const void>{}, receiver != nullptr, {},
                              std::move(handler)});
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
