/*
 * Keeps an owning tree of named nodes: a parent holds its children through unique_ptr, and a child
 * has a plain pointer back and its cached index. Inside a SceneTree, changes of name, groups and
 * shape are passed on to it so that its registries follow. A subtree enters parents first, gets
 * ready children first, and exits children first. before_in_tree gives the order by which groups
 * are sorted.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/SceneTree.h"

namespace engine {

Node::Node(std::string_view name) : _name(name) {}

std::weak_ptr<const void> life_of(const Node& receiver) { return receiver.life(); }

// The destructor tells the tree nothing: _propagate_exit must have run first, as in remove_child,
// or the registries would keep pointers to dead nodes.
Node::~Node() {
    // Children go first, so that a child never outlives the parent it may point to.
    while (!_children.empty()) _children.pop_back();
}

void Node::set_name(std::string name) {
    if (name == _name) return;
    std::string old = std::exchange(_name, std::move(name));
    if (_tree) _tree->_node_renamed(*this, old);
    _notify_changed();
}

Node& Node::add_child(std::unique_ptr<Node> child) {
    assert(child && !child->_parent && "a node has one parent");
    Node& ref = *child;
    child->_parent = this;
    child->_index = _children.size();
    _children.push_back(std::move(child));
    _notify_structure();
    if (_tree) {
        // The whole subtree has entered before the first _ready runs, so a ready step finds its
        // descendants in the tree. Under a parent outside a tree, both wait until an ancestor
        // enters one.
        ref._propagate_enter(_tree);
        ref._propagate_ready();
    }
    return ref;
}

std::unique_ptr<Node> Node::remove_child(Node& child) {
    assert(child._parent == this && "not a child of this node");
    if (child._parent != this) return nullptr;
    const size_t at = child._index;
    std::unique_ptr<Node> owned = std::move(_children[at]);
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(at));
    _reindex(at);
    // _exit_tree still finds the parent, though the node is already out of its list of children.
    if (owned->_tree) owned->_propagate_exit();
    owned->_parent = nullptr;
    _notify_structure();
    return owned;
}

void Node::move_child(Node& child, size_t index) {
    assert(child._parent == this && "not a child of this node");
    if (child._parent != this) return;
    const size_t from = child._index;
    std::unique_ptr<Node> owned = std::move(_children[from]);
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts places after the node was taken out: A B C D with A moved to 2 gives B C A
    // D, and an index past the end means the end.
    index = std::min(index, _children.size());
    _children.insert(_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    _reindex(std::min(from, index));
    if (_tree) _tree->_child_moved(child);
}

void Node::_reindex(size_t from) {
    for (size_t i = from; i < _children.size(); ++i) _children[i]->_index = i;
}

bool Node::is_ancestor_of(const Node& other) const {
    for (const Node* p = other._parent; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

Node* Node::get_node(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // At npos, slash + 1 would wrap to 0 and give the same part again without end.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            current = current->_parent;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : current->_children) {
            if (c->_name == part) {
                next = c.get();
                break;
            }
        }
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::find(std::string_view name) const {
    for (const auto& c : _children) {
        if (c->_name == name) return c.get();
        if (Node* found = c->find(name)) return found;
    }
    return nullptr;
}

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    _groups.emplace_back(group);
    if (_tree) _tree->_group_joined(*this, _groups.back());
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    // Told before the erase, since *it is the string about to go.
    if (_tree) _tree->_group_left(*this, *it);
    _groups.erase(it);
}

bool Node::is_in_group(std::string_view group) const { return std::find(_groups.begin(), _groups.end(), group) != _groups.end(); }

void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->_queue_free(*this);
}

void Node::_notify_changed() {
    if (_tree) _tree->_node_changed(*this);
}

void Node::_notify_structure() {
    if (_tree) _tree->_structure_changed(*this);
}

void Node::_propagate_enter(SceneTree* tree) {
    _tree = tree;
    tree->_node_entered(*this);
    _enter_tree();
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_enter(tree);
}

void Node::_propagate_ready() {
    // Index loop: a child's ready step may add siblings after it, which then get theirs in turn.
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_ready();
    // _ready_done is not cleared on exit, so a node taken out and added again does not get ready
    // twice. _tree is tested because a child's ready step may have taken this node out.
    if (!_ready_done && _tree) {
        _ready_done = true;
        _ready();
    }
}

void Node::_propagate_exit() {
    for (auto& c : _children) c->_propagate_exit();
    // The hook runs while the node still has its tree and id; the registries forget it afterwards.
    _exit_tree();
    if (_tree) _tree->_node_exited(*this);
    _tree = nullptr;
}

bool before_in_tree(const Node* a, const Node* b) {
    if (a == b) return false;
    size_t da = 0, db = 0;
    for (const Node* p = a; p->parent(); p = p->parent()) ++da;
    for (const Node* p = b; p->parent(); p = p->parent()) ++db;
    // An ancestor comes before its descendants.
    while (da > db) {
        a = a->parent();
        --da;
        if (a == b) return false;
    }
    while (db > da) {
        b = b->parent();
        --db;
        if (a == b) return true;
    }
    // At equal depth both climb together until they are siblings, whose indexes decide: for the
    // child paths 0/3 and 1/0 that is 0 < 1, so a comes first.
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    return a->index_in_parent() < b->index_in_parent();
}

}  // namespace engine
