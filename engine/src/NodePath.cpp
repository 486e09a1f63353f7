/*
 * Writes a node's place as a path and finds a node from one. A path is names joined by '/', with a
 * zero-based [n] to pick among nodes of one name. Reading first takes the path as exact, child by
 * child from the root; if that fails, each segment is sought at any depth below the previous
 * match, so a path that leaves out levels also works.
 */
#include "engine/NodePath.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "engine/SceneTree.h"

namespace engine {

namespace {

struct Segment {
    // Points into the caller's path, which has to outlive the segment.
    std::string_view name;
    size_t index = 0;
};

// "A//Row[2]/" gives A with index 0 and Row with index 2. An empty path, a bare "[2]" or a bad
// number fails.
bool parse_segments(std::string_view path, std::vector<Segment>& out) {
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        Segment seg{part, 0};
        if (part.back() == ']') {
            size_t open = part.rfind('[');
            if (open == std::string_view::npos || open == 0) return false;
            // For "Row[12]" the size is 7 and open is 3, so two characters from 4 on are taken.
            // The number has to use them all: "2x", a minus sign and a value too large for size_t
            // are refused.
            std::string_view digits = part.substr(open + 1, part.size() - open - 2);
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seg.index);
            if (ec != std::errc{} || ptr != digits.data() + digits.size() || digits.empty()) return false;
            seg.name = part.substr(0, open);
        }
        out.push_back(seg);
    }
    return !out.empty();
}

Node* nth_child_named(const Node& parent, const Segment& seg) {
    size_t seen = 0;
    for (const auto& c : parent.children()) {
        if (c->name() != seg.name) continue;
        if (seen++ == seg.index) return c.get();
    }
    return nullptr;
}

Node* nth_descendant_named(const Node& from, const Segment& seg) {
    // A tree keeps its nodes by name: the matches below this node, put in tree order, without a walk.
    if (const SceneTree* tree = from.tree()) {
        const auto& named = tree->nodes_named(seg.name);
        if (seg.index == 0) {
            // nodes_named keeps no set order, so the earliest match has to be found by comparing.
            Node* first = nullptr;
            for (Node* n : named)
                if (from.is_ancestor_of(*n) && (!first || before_in_tree(n, first))) first = n;
            return first;
        }
        std::vector<Node*> below;
        for (Node* n : named)
            if (from.is_ancestor_of(*n)) below.push_back(n);
        if (seg.index >= below.size()) return nullptr;
        // Puts just the wanted match in its place and leaves the rest unsorted; the bounds test
        // has to come before it.
        std::nth_element(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(seg.index), below.end(), before_in_tree);
        return below[seg.index];
    }
    size_t seen = 0;
    std::vector<const Node*> stack;
    // Pushed in reverse, so the first child is popped first and the count follows tree order here
    // too.
    for (auto it = from.children().rbegin(); it != from.children().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->name() == seg.name && seen++ == seg.index) return const_cast<Node*>(n);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

}  // namespace

namespace {

// The parent's path first, then this node's part: one string, no list of parts.
void append_path(const Node& n, std::string& out) {
    const Node* p = n.parent();
    if (p) {
        append_path(*p, out);
        out += '/';
    }
    out += n.name();
    if (!p) return;
    size_t same = 0;
    for (const auto& c : p->children()) {
        if (c.get() == &n) break;
        if (c->name() == n.name()) ++same;
    }
    // Counts earlier siblings of the same name: the first gets no suffix and the third gets [2],
    // just as nth_child_named reads it.
    if (same > 0) {
        out += '[';
        out += std::to_string(same);
        out += ']';
    }
}

}  // namespace

std::string node_path(const Node& node) {
    std::string out;
    append_path(node, out);
    return out;
}

Node* resolve_path(Node& root, std::string_view path, std::string* error) {
    std::vector<Segment> segs;
    if (!parse_segments(path, segs)) {
        if (error) *error = "bad path: \"" + std::string(path) + "\"";
        return nullptr;
    }
    if (segs[0].name == root.name() && segs[0].index == 0) {
        Node* n = &root;
        for (size_t i = 1; i < segs.size() && n; ++i) n = nth_child_named(*n, segs[i]);
        if (n) return n;
    }
    // There is no going back: once a match for a segment is taken, the next is sought only below
    // it, even if another node of that name would lead further.
    Node* current = &root;
    for (const auto& seg : segs) {
        Node* next = nth_descendant_named(*current, seg);
        if (!next) {
            if (error) {
                *error = "no node \"" + std::string(seg.name) + "\"";
                if (seg.index) *error += " [" + std::to_string(seg.index) + "]";
                *error += " under " + node_path(*current) + " (path \"" + std::string(path) + "\")";
            }
            return nullptr;
        }
        current = next;
    }
    return current;
}

}  // namespace engine
