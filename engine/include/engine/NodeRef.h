#pragma once

#include <memory>

namespace engine {

class Node;

// A weak handle to a node: empty once the node is destroyed. Every reference that can outlive its
// target (the city, the open row, the back handler) goes through one of these.
template <class T>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(std::nullptr_t) {}
    NodeRef(T* node);  // defined in Node.h, which knows how a node exposes its life token
    NodeRef(T& node) : NodeRef(&node) {}

    template <class U>
    NodeRef(const NodeRef<U>& other) : _life(other._life), _ptr(other._ptr) {}

    T* get() const { return _life.expired() ? nullptr : _ptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return !_life.expired(); }
    void reset() {
        _life.reset();
        _ptr = nullptr;
    }

    bool operator==(const NodeRef& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    template <class U>
    friend class NodeRef;
    std::weak_ptr<const void> _life;
    T* _ptr = nullptr;
};

}  // namespace engine
