#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NodeRef.h"
#include "engine/Signal.h"

namespace engine {

class SceneTree;
class Control;

// A named node of the retained tree. It owns its children; it knows its groups; it may be handed
// to the tree, after which its subtree becomes "ready" bottom up (children before their parent, the
// way a screen's parts are built before the screen's own steps run).
class Node {
public:
    explicit Node(std::string_view name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual std::string_view type_name() const { return "Node"; }
    // The cast that every walk up the tree (is it shown? can it be tapped?) makes, without dynamic_cast.
    virtual const Control* as_control() const { return nullptr; }

    const std::string& name() const { return _name; }
    void set_name(std::string name);

    Node* parent() const { return _parent; }
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_ready() const { return _ready_done; }
    uint64_t id() const { return _id; }  // unique within its tree, 0 outside a tree

    // Children, owned.
    template <class T, class... A>
    T& add(A&&... args) {
        auto child = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *child;
        add_child(std::move(child));
        return ref;
    }
    Node& add_child(std::unique_ptr<Node> child);
    std::unique_ptr<Node> remove_child(Node& child);
    void move_child(Node& child, size_t index);
    size_t child_count() const { return _children.size(); }
    Node* child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    size_t index_in_parent() const { return _parent ? _index : 0; }
    bool is_ancestor_of(const Node& other) const;

    // Lookups. get_node takes a relative path of direct children ("A/B"); find searches the whole
    // subtree in tree order and returns the first node with that name.
    Node* get_node(std::string_view path) const;
    Node* find(std::string_view name) const;
    template <class T>
    T* get_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    template <class T>
    T* find_as(std::string_view name) const {
        return dynamic_cast<T*>(find(name));
    }

    // Groups.
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    // Destroyed once the current event and its queued calls are done; until then it stays in place.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }

    // The life token behind NodeRef and signal connections.
    std::weak_ptr<const void> life() const {
        if (!_life) _life = std::make_shared<const char>(0);
        return _life;
    }

protected:
    // The node and all its children have entered the tree. Runs once per node.
    virtual void _ready() {}
    // The node has entered / is leaving the tree.
    virtual void _enter_tree() {}
    virtual void _exit_tree() {}

    // Controls call this when a property a renderer draws has changed.
    void _notify_changed();

private:
    friend class SceneTree;
    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    void _notify_structure();
    void _reindex(size_t from);  // children keep their own position, so tree order is cheap to compare

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    uint64_t _id = 0;
    size_t _index = 0;
    bool _ready_done = false;
    bool _queued_free = false;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::string> _groups;
    // Made when first asked for: most nodes (a message's labels) are never referred to weakly.
    mutable std::shared_ptr<const void> _life;
};

// Tree order of two nodes of one tree (depth first, a parent before its children), from their
// positions below their deepest common ancestor: no walk of the tree.
bool before_in_tree(const Node* a, const Node* b);

template <class T>
NodeRef<T>::NodeRef(T* node) {
    if (node) {
        _life = static_cast<const Node*>(node)->life();
        _ptr = node;
    }
}



}  // namespace engine
