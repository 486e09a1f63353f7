#include "render/dom/DomRenderer.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <typeinfo>
#include <unordered_set>

#include "engine/InputGate.h"
#include "engine/NodePath.h"
#include "engine/Ui.h"

namespace render::dom {

using namespace engine;

namespace {

// From this many children on, the indexes in their paths are counted once for all.
constexpr size_t LONG_LIST = 16;

}  // namespace

DomRenderer::DomRenderer(SceneTree& tree, DomSink& sink) : _tree(tree), _sink(sink) {}

ElementKind DomRenderer::kind_of(const Node& node) {
    // The kind follows from the node's class alone: each class is looked up once, then found by the
    // address of its type (a game has a few dozen classes: no hashing of their names).
    static std::array<std::pair<const std::type_info*, ElementKind>, 256> known{};
    const std::type_info* type = &typeid(node);
    size_t at = (reinterpret_cast<uintptr_t>(type) >> 3) % known.size();
    for (size_t probe = 0; probe < known.size(); ++probe, at = (at + 1) % known.size()) {
        if (known[at].first == type) return known[at].second;
        if (!known[at].first) {
            known[at] = {type, _kind_of(node)};
            return known[at].second;
        }
    }
    return _kind_of(node);
}

ElementKind DomRenderer::_kind_of(const Node& node) {
    // Most specific first: game screens derive from these and rename their type.
    if (dynamic_cast<const CheckBox*>(&node)) return ElementKind::CheckBox;
    if (dynamic_cast<const LinkButton*>(&node)) return ElementKind::LinkButton;
    if (dynamic_cast<const BaseButton*>(&node)) return ElementKind::Button;
    if (dynamic_cast<const Slider*>(&node)) return ElementKind::Slider;
    if (dynamic_cast<const TextEdit*>(&node)) return ElementKind::TextEdit;
    if (dynamic_cast<const LineEdit*>(&node)) return ElementKind::LineEdit;
    if (dynamic_cast<const RichTextLabel*>(&node)) return ElementKind::RichText;
    if (dynamic_cast<const Label*>(&node)) return ElementKind::Label;
    if (dynamic_cast<const Popup*>(&node)) return ElementKind::Popup;
    if (dynamic_cast<const ScrollContainer*>(&node)) return ElementKind::Scroll;
    if (dynamic_cast<const TabContainer*>(&node)) return ElementKind::Tabs;
    if (dynamic_cast<const GridContainer*>(&node)) return ElementKind::Grid;
    if (dynamic_cast<const HBoxContainer*>(&node)) return ElementKind::HBox;
    if (dynamic_cast<const VBoxContainer*>(&node)) return ElementKind::VBox;
    if (dynamic_cast<const CenterContainer*>(&node)) return ElementKind::Center;
    if (dynamic_cast<const Panel*>(&node)) return ElementKind::Panel;
    if (dynamic_cast<const TextureRect*>(&node)) return ElementKind::Texture;
    if (dynamic_cast<const Sparkline*>(&node)) return ElementKind::Sparkline;
    if (dynamic_cast<const Control*>(&node)) return ElementKind::Control;
    return ElementKind::Node;
}

void DomRenderer::update() {
    _apply_changes();
    _sink.flush();
}

void DomRenderer::_apply_changes() {
    // The first update draws the whole tree: what changed while it was made is of no use to it.
    if (!_built) return _rebuild();
    _apply_update();
}

void DomRenderer::_apply_update() {
    TreeChanges changes = _tree.take_changes();
    Node* root = _tree.root();
    if (changes.root_replaced || (root ? root->id() : 0) != _root) {
        _rebuild();
        return;
    }
    if (changes.empty()) return;
    ++_update;

    // A removed subtree comes off the page in one edit, at its top, unless a new subtree of the same
    // shape takes its elements over first (a list refilled on Refresh).
    std::unordered_set<uint64_t> gone(changes.removed.begin(), changes.removed.end());
    std::vector<uint64_t> tops;
    for (uint64_t id : changes.removed) {
        auto it = _mirror.find(id);
        if (it == _mirror.end()) continue;
        if (!gone.count(it->second.parent)) tops.push_back(id);
        _spare.emplace(id, std::move(it->second));
        _mirror.erase(it);
    }
    std::string shape;
    for (uint64_t id : tops) {
        shape.clear();
        if (_shape_of(id, shape)) _spare_tops[shape].push_back(id);
    }

    for (uint64_t id : changes.restructured) {
        Node* node = _tree.node_by_id(id);
        if (node && _mirror.count(id)) _reconcile(*node);
    }
    for (uint64_t id : changes.changed) {
        auto it = _mirror.find(id);
        // A node built or taken over in this update is already as it is now (a new row's texts).
        if (it == _mirror.end() || it->second.synced == _update) continue;
        Node* node = _tree.node_by_id(id);
        if (!node) continue;
        const bool renamed = it->second.name != node->name();
        _sync(*node, it->second);
        if (renamed) _refresh_paths(*node);
        if (it->second.lazy && !it->second.hidden) _build_children(*node, it->second);
    }
    for (uint64_t id : tops)
        if (_spare.count(id)) _sink.remove(id);
    _spare.clear();
    _spare_tops.clear();
}

// A subtree's make: each element's kind and, for one whose children are built, theirs. Subtrees whose
// elements hold what the page keeps by itself (a field's typing, a scroll position, an open dialog's
// focus) have none and are never taken over.
bool DomRenderer::_shape_of(uint64_t id, std::string& out) const {
    const Mirror& m = _spare.at(id);
    switch (m.kind) {
        case ElementKind::CheckBox:
        case ElementKind::Slider:
        case ElementKind::LineEdit:
        case ElementKind::TextEdit:
        case ElementKind::Scroll:
        case ElementKind::Tabs:
            return false;
        case ElementKind::Popup:
            if (!m.hidden) return false;
            break;
        default:
            break;
    }
    out += static_cast<char>('A' + static_cast<int>(m.kind));
    if (m.lazy) {
        out += '-';
        return true;
    }
    out += '(';
    for (uint64_t c : m.children)
        if (!_spare.count(c) || !_shape_of(c, out)) return false;
    out += ')';
    return true;
}

// The same make for a node about to be built: a hidden node's children wait (see _build).
bool DomRenderer::_shape_of(const Node& node, std::string& out) {
    const ElementKind kind = kind_of(node);
    out += static_cast<char>('A' + static_cast<int>(kind));
    if (kind != ElementKind::Node && !static_cast<const Control&>(node).visible()) {
        out += '-';
        return true;
    }
    out += '(';
    for (const auto& child : node.children()) _shape_of(*child, out);
    out += ')';
    return true;
}

void DomRenderer::_adopt(Node& node, uint64_t old_id, uint64_t parent) {
    const uint64_t id = node.id();
    auto spare = _spare.find(old_id);
    Mirror m = std::move(spare->second);
    _spare.erase(spare);
    _sink.rekey(old_id, id);
    std::vector<uint64_t> old_children = std::move(m.children);
    m.parent = parent;
    m.synced = _update;
    m.children.clear();
    // Only what differs from the removed node goes over.
    _sync(node, m);
    std::string path = _path_of(node);
    if (path != m.path) {
        _sink.set_text(id, Text::Path, path);
        m.path = std::move(path);
    }
    const bool lazy = m.lazy;
    if (!lazy)
        for (const auto& child : node.children()) m.children.push_back(child->id());
    std::vector<uint64_t> children = m.children;
    _mirror[id] = std::move(m);
    if (lazy) return;
    for (size_t i = 0; i < children.size(); ++i) _adopt(*node.child(i), old_children[i], id);
}

void DomRenderer::_rebuild() {
    if (_root && _mirror.count(_root)) _sink.remove(_root);
    _mirror.clear();
    _tree.discard_changes();
    Node* root = _tree.root();
    _root = root ? root->id() : 0;
    _built = true;
    if (root) _build(*root, 0, 0);
}

void DomRenderer::_build(Node& node, uint64_t parent, uint64_t before, int same) {
    const uint64_t id = node.id();
    Mirror& m = _mirror[id];
    m.kind = kind_of(node);
    m.parent = parent;
    m.synced = _update;
    _sink.create(id, m.kind);
    _sync(node, m);
    m.path = _path_of(node, same);
    _sink.set_text(id, Text::Path, m.path);
    // A hidden subtree (a row's purchase panel, a screen not in front) waits until it is first shown:
    // start-up then builds what the player sees, not every popup of every row.
    if (m.hidden)
        m.lazy = true;
    else
        _build_children(node, m);
    // Built off the page and put in place whole: one layout for the subtree, not one per element.
    _sink.place(id, parent, before);
}

// For each child, how many before it have its name (the index in its path); counted once for a long
// list instead of once per row. Asked only for long lists (see LONG_LIST), so that a start building
// short ones never runs (nor compiles) it.
std::vector<int> DomRenderer::_same_named_before(const Node& parent) {
    std::vector<int> same;
    same.reserve(parent.child_count());
    std::unordered_map<std::string_view, int> seen;
    for (const auto& c : parent.children()) same.push_back(seen[c->name()]++);
    return same;
}

std::string DomRenderer::_path_of(const Node& node, int same) const {
    // From the parent's path, which is kept up to date, rather than a walk to the root.
    const Node* parent = node.parent();
    auto it = parent ? _mirror.find(parent->id()) : _mirror.end();
    if (it == _mirror.end() || it->second.path.empty()) return node_path(node);
    if (same < 0) {
        same = 0;
        for (const auto& c : parent->children()) {
            if (c.get() == &node) break;
            if (c->name() == node.name()) ++same;
        }
    }
    std::string path;
    path.reserve(it->second.path.size() + node.name().size() + 8);
    path += it->second.path;
    path += '/';
    path += node.name();
    if (same > 0) {
        path += '[';
        path += std::to_string(same);
        path += ']';
    }
    return path;
}

void DomRenderer::_build_children(Node& node, Mirror& m) {
    m.lazy = false;
    m.children.clear();
    std::vector<int> same;
    if (node.child_count() >= LONG_LIST) same = _same_named_before(node);
    // A tab's panel is named by its tab, which the page makes: panels are built one by one.
    const bool copies = m.kind != ElementKind::Tabs;
    Built last;
    for (size_t i = 0; i < node.child_count(); ++i) {
        Node& child = *node.child(i);
        m.children.push_back(child.id());
        if (copies)
            _build_sibling(child, node.id(), 0, same.empty() ? -1 : same[i], last);
        else
            _build(child, node.id(), 0, same.empty() ? -1 : same[i]);
    }
}

// A subtree the page can copy whole: kinds whose element keeps no state of the page's own (a field's
// typing, a scroll position, a dialog's focus) and whose parts are the element's own children.
bool DomRenderer::_copy_shape(const Node& node, std::string& out) {
    const ElementKind kind = kind_of(node);
    switch (kind) {
        case ElementKind::Node:
        case ElementKind::Control:
        case ElementKind::Label:
        case ElementKind::Button:
        case ElementKind::LinkButton:
        case ElementKind::VBox:
        case ElementKind::HBox:
        case ElementKind::Grid:
        case ElementKind::Center:
        case ElementKind::Panel:
        case ElementKind::Texture:
            break;
        default:
            return false;
    }
    out += static_cast<char>('A' + static_cast<int>(kind));
    if (kind != ElementKind::Node && !static_cast<const Control&>(node).visible()) {
        out += '-';
        return true;
    }
    out += '(';
    for (const auto& child : node.children())
        if (!_copy_shape(*child, out)) return false;
    out += ')';
    return true;
}

// The next of a run of siblings: a copy of the one built just before it when both are of one make (a
// list's rows), so that the page copies a built row and changes what differs instead of making and
// naming every element again.
void DomRenderer::_build_sibling(Node& node, uint64_t parent, uint64_t before, int same, Built& last) {
    const Node* prev = last.node;
    if (prev && node.child_count() > 0 && node.child_count() == prev->child_count() && kind_of(node) == kind_of(*prev)) {
        if (last.shape.empty() && !_copy_shape(*prev, last.shape)) last.shape = "-";
        std::string shape;
        if (_copy_shape(node, shape) && shape == last.shape) {
            _copy(node, prev->id(), parent, before, same);
            last.node = &node;
            return;
        }
    }
    _build(node, parent, before, same);
    last.node = &node;
    last.shape.clear();
}

void DomRenderer::_copy(Node& node, uint64_t from, uint64_t parent, uint64_t before, int same) {
    // The new nodes beside their sources, in the source's order (its mirror is as it was built).
    std::vector<Node*> nodes;
    std::vector<const Mirror*> sources;
    std::vector<std::pair<uint64_t, uint64_t>> ids;
    auto pair_up = [&](auto& self, Node& n, uint64_t src) -> void {
        const Mirror& s = _mirror.at(src);
        nodes.push_back(&n);
        sources.push_back(&s);
        ids.emplace_back(src, n.id());
        if (s.lazy) return;
        for (size_t i = 0; i < s.children.size(); ++i) self(self, *n.child(i), s.children[i]);
    };
    pair_up(pair_up, node, from);
    const std::string top = _path_of(node, same);
    const size_t from_path = sources[0]->path.size();
    // Named as their sources, the parts' paths are the source's under the new top's, as the page makes
    // them; a part named otherwise (and so its siblings' indexes) is worked out.
    bool renamed = false;
    for (size_t k = 1; k < nodes.size() && !renamed; ++k) renamed = nodes[k]->name() != sources[k]->name;
    _sink.copy(from, ids, top);
    for (size_t k = 0; k < nodes.size(); ++k) {
        Node& n = *nodes[k];
        // The map's entries stay where they are as it grows: the sources can be read while copies go in.
        Mirror& m = _mirror.emplace(n.id(), *sources[k]).first->second;
        m.parent = k == 0 ? parent : n.parent()->id();
        m.synced = _update;
        if (!m.lazy) {
            m.children.clear();
            for (const auto& child : n.children()) m.children.push_back(child->id());
        }
        if (k == 0) {
            m.path = top;
        } else if (!renamed) {
            m.path.replace(0, from_path, top);
        } else {
            std::string derived = top + m.path.substr(from_path);
            m.path = _path_of(n);
            if (m.path != derived) _sink.set_text(n.id(), Text::Path, m.path);
        }
        _sync(n, m);
    }
    _sink.place(node.id(), parent, before);
}

void DomRenderer::_reconcile(Node& node) {
    const uint64_t id = node.id();
    std::vector<uint64_t> desired;
    desired.reserve(node.child_count());
    for (const auto& child : node.children()) desired.push_back(child->id());

    Mirror& m = _mirror[id];
    if (m.lazy) return;
    std::vector<uint64_t> kept;
    for (uint64_t c : m.children)
        if (_mirror.count(c) && std::find(desired.begin(), desired.end(), c) != desired.end()) kept.push_back(c);
    std::vector<uint64_t> old_in_desired;
    for (uint64_t c : desired)
        if (_mirror.count(c)) old_in_desired.push_back(c);
    const bool order_kept = kept == old_in_desired;

    std::vector<int> same;
    if (node.child_count() >= LONG_LIST) same = _same_named_before(node);
    const bool copies = m.kind != ElementKind::Tabs;
    Built last;
    // From the end, so that each element's right-hand neighbour is already in place.
    uint64_t before = 0;
    for (size_t i = desired.size(); i-- > 0;) {
        const uint64_t c = desired[i];
        Node* child = node.child(i);
        if (!_mirror.count(c)) {
            std::vector<uint64_t>* spares = nullptr;
            if (!_spare_tops.empty()) {
                std::string shape;
                _shape_of(*child, shape);
                auto it = _spare_tops.find(shape);
                if (it != _spare_tops.end() && !it->second.empty()) spares = &it->second;
            }
            if (spares) {
                const uint64_t old_id = spares->back();
                spares->pop_back();
                _adopt(*child, old_id, id);
                _sink.place(c, id, before);
                last = Built();
            } else if (copies) {
                _build_sibling(*child, id, before, same.empty() ? -1 : same[i], last);
            } else {
                _build(*child, id, before, same.empty() ? -1 : same[i]);
            }
        } else {
            if (!order_kept) _sink.place(c, id, before);
            _refresh_paths(*child);
            last = Built();
        }
        before = c;
    }
    _mirror[id].children = std::move(desired);
}

void DomRenderer::_refresh_paths(const Node& node) {
    auto it = _mirror.find(node.id());
    if (it == _mirror.end()) return;
    std::string path = _path_of(node);
    if (path == it->second.path) return;
    it->second.path = path;
    _sink.set_text(node.id(), Text::Path, path);
    if (it->second.lazy) return;
    for (const auto& child : node.children()) _refresh_paths(*child);
}

void DomRenderer::_sync(const Node& node, Mirror& m) {
    const uint64_t id = node.id();
    auto text = [&](std::string& have, const std::string& want, Text what) {
        if (have == want) return;
        have = want;
        _sink.set_text(id, what, want);
    };
    auto flag = [&](bool& have, bool want, Flag what) {
        if (have == want) return;
        have = want;
        _sink.set_flag(id, what, want);
    };
    auto number = [&](double& have, double want, Number what) {
        if (have == want) return;
        have = want;
        _sink.set_number(id, what, want);
    };

    text(m.name, node.name(), Text::Name);
    // Every kind but Node is a control (kind_of): no cast per node.
    if (m.kind == ElementKind::Node) return;
    const auto* control = static_cast<const Control*>(&node);
    flag(m.hidden, !control->visible(), Flag::Hidden);
    text(m.variant, control->variant(), Text::Variant);
    if (!(m.style == control->style())) {
        m.style = control->style();
        _sink.set_style(id, m.style);
    }

    switch (m.kind) {
        case ElementKind::Label:
            text(m.caption, static_cast<const Label&>(node).text(), Text::Caption);
            break;
        case ElementKind::RichText: {
            const auto& spans = static_cast<const RichTextLabel&>(node).spans();
            if (spans != m.spans) {
                m.spans = spans;
                _sink.set_spans(id, spans);
            }
            break;
        }
        case ElementKind::CheckBox:
            flag(m.checked, static_cast<const CheckBox&>(node).checked(), Flag::Checked);
            [[fallthrough]];
        case ElementKind::Button:
        case ElementKind::LinkButton: {
            const auto& b = static_cast<const BaseButton&>(node);
            text(m.caption, b.text(), Text::Caption);
            // The reason first: the page shows it with the disabled state.
            text(m.reason, b.disabled_reason(), Text::Reason);
            flag(m.disabled, b.disabled(), Flag::Disabled);
            break;
        }
        case ElementKind::Slider: {
            const auto& s = static_cast<const Slider&>(node);
            // Range first: a value outside the old range would be clamped by the element.
            number(m.min, static_cast<double>(s.min()), Number::Min);
            number(m.max, static_cast<double>(s.max()), Number::Max);
            number(m.value, static_cast<double>(s.value()), Number::Value);
            flag(m.disabled, !s.editable(), Flag::Disabled);
            break;
        }
        case ElementKind::LineEdit:
        case ElementKind::TextEdit: {
            const auto& e = static_cast<const LineEdit&>(node);
            text(m.caption, e.text(), Text::Caption);
            text(m.placeholder, e.placeholder(), Text::Placeholder);
            flag(m.secret, e.secret(), Flag::Secret);
            number(m.max_length, e.max_length(), Number::MaxLength);
            flag(m.disabled, !e.editable(), Flag::Disabled);
            break;
        }
        case ElementKind::Scroll:
            number(m.scroll, static_cast<const ScrollContainer&>(node).scroll_vertical(), Number::Scroll);
            break;
        case ElementKind::Grid:
            number(m.columns, static_cast<const GridContainer&>(node).columns(), Number::Columns);
            break;
        case ElementKind::Tabs: {
            const auto& t = static_cast<const TabContainer&>(node);
            std::vector<std::string> titles;
            for (int i = 0; i < t.tab_count(); ++i) titles.push_back(t.tab_title(i));
            if (titles != m.tabs || t.current_tab() != m.current_tab) {
                m.tabs = std::move(titles);
                m.current_tab = t.current_tab();
                _sink.set_tabs(id, m.tabs, m.current_tab);
            }
            break;
        }
        case ElementKind::Sparkline: {
            std::string points;
            for (int64_t v : static_cast<const Sparkline&>(node).values()) {
                if (!points.empty()) points += ' ';
                points += std::to_string(v);
            }
            text(m.points, points, Text::Points);
            break;
        }
        case ElementKind::Texture:
            text(m.texture, static_cast<const TextureRect&>(node).texture(), Text::Texture);
            break;
        default:
            break;
    }
}

// Every input goes through the engine's gate, the same one the headless driver uses.
bool DomRenderer::tap(uint64_t id) { return InputGate(_tree).press(_tree.node_by_id(id)).accepted(); }

bool DomRenderer::toggle(uint64_t id) { return InputGate(_tree).toggle(_tree.node_by_id(id)).accepted(); }

bool DomRenderer::slide(uint64_t id, double value) { return InputGate(_tree).slide(_tree.node_by_id(id), value).accepted(); }

bool DomRenderer::type(uint64_t id, std::string text) { return InputGate(_tree).type(_tree.node_by_id(id), std::move(text)).accepted(); }

bool DomRenderer::enter(uint64_t id) { return InputGate(_tree).enter(_tree.node_by_id(id)).accepted(); }

bool DomRenderer::blur(uint64_t id) { return InputGate(_tree).blur(_tree.node_by_id(id)).accepted(); }

bool DomRenderer::select_tab(uint64_t id, int index) { return InputGate(_tree).tab(_tree.node_by_id(id), index).accepted(); }

void DomRenderer::resync_input(uint64_t id) {
    auto it = _mirror.find(id);
    Node* node = _tree.node_by_id(id);
    if (it == _mirror.end() || !node) return;
    Mirror& m = it->second;
    if (auto* s = dynamic_cast<Slider*>(node)) {
        m.value = static_cast<double>(s->value());
        _sink.set_number(id, Number::Value, m.value);
    } else if (auto* c = dynamic_cast<CheckBox*>(node)) {
        m.checked = c->checked();
        _sink.set_flag(id, Flag::Checked, m.checked);
    } else if (auto* e = dynamic_cast<LineEdit*>(node)) {
        m.caption = e->text();
        _sink.set_text(id, Text::Caption, m.caption);
    }
    _sink.flush();
}

}  // namespace render::dom
