#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <tuple>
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

// What every signal type shares, whatever its arguments: the connections, their order and ids, the
// receivers' life tokens, and the emit that walks them. A signal type adds only the calls that know its
// arguments, so the forty-odd kinds of signal share one copy of this code.
class SignalBase {
public:
    SignalBase() = default;
    SignalBase(const SignalBase&) = delete;
    SignalBase& operator=(const SignalBase&) = delete;
    ~SignalBase();

    void disconnect(uint64_t id);
    bool is_connected(uint64_t id) const;
    void disconnect_all() { _slots.clear(); }
    size_t connection_count() const { return _slots.size(); }

protected:
    // Calls a handler: its bytes, and the emit's arguments as a tuple of references.
    using Invoke = void (*)(const void* bytes, void* args);
    struct Slot {
        uint64_t id;
        std::weak_ptr<const void> receiver;
        bool bound;
        Invoke invoke;
        alignas(void*) unsigned char bytes[3 * sizeof(void*)];
        // A handler that is not plain bytes (a std::function), kept alive by every copy of the slot.
        std::shared_ptr<void> boxed;
    };

    uint64_t _add(const Node* receiver, Invoke invoke, const void* bytes, size_t size, std::shared_ptr<void> boxed);
    void _emit(void* args);

private:
    void _prune();
    std::vector<Slot> _slots;
    uint64_t _next_id = 0;
    // Made by the first emit that has someone to call: only an emit in progress needs to know.
    std::shared_ptr<bool> _alive;
};

// An event with arguments in a fixed order. A connection made with a receiver does nothing once the
// receiver is destroyed; destroying the signal (its owner) ends every connection. Emitting works on
// a copy of the connections, so handlers may connect, disconnect or destroy the emitter safely.
template <class... Args>
class Signal : public SignalBase {
public:
    using Handler = std::function<void(Args...)>;

    uint64_t connect(Handler handler) { return _boxed(nullptr, std::move(handler)); }
    uint64_t connect(const Node& receiver, Handler handler) { return _boxed(&receiver, std::move(handler)); }
    // A small plain handler (a lambda holding `this` and an index or two) is kept as its bytes: the place
    // that connects builds no std::function of its own.
    template <class F>
        requires PlainHandler<F, Args...>
    uint64_t connect(F handler) {
        return _add(nullptr, &_call_plain<F>, &handler, sizeof(F), nullptr);
    }
    template <class F>
        requires PlainHandler<F, Args...>
    uint64_t connect(const Node& receiver, F handler) {
        return _add(&receiver, &_call_plain<F>, &handler, sizeof(F), nullptr);
    }

    void emit(Args... args) {
        std::tuple<Args&...> refs(args...);
        _emit(&refs);
    }

private:
    using Refs = std::tuple<Args&...>;
    template <class F>
    static void _call_plain(const void* bytes, void* args) {
        const F& f = *std::launder(static_cast<const F*>(bytes));
        std::apply([&f](Args&... a) { f(a...); }, *static_cast<Refs*>(args));
    }
    static void _call_boxed(const void* bytes, void* args) {
        const Handler& h = **static_cast<const Handler* const*>(bytes);
        std::apply([&h](Args&... a) { h(a...); }, *static_cast<Refs*>(args));
    }
    [[gnu::noinline]] uint64_t _boxed(const Node* receiver, Handler handler) {
        auto box = std::make_shared<Handler>(std::move(handler));
        const Handler* raw = box.get();
        return _add(receiver, &_call_boxed, &raw, sizeof raw, std::move(box));
    }
};

}  // namespace engine
