/*
 * Runs the life of a tree of nodes as a chain of events. An input or a due timer goes through
 * run_event, and flush then runs the deferred calls, frees the nodes queued for it, and repeats
 * while that queues more calls; settled marks the end. Nodes report entering, leaving, renames and
 * groups, from which the registries by name, id and group are kept. Group order and typed member
 * lists are worked out at lookup, with a counter to tell when a cached list is stale. With change
 * tracking on, the ids of altered nodes pile up until take_changes.
 */
#include "engine/SceneTree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

#include "engine/Timer.h"
#include "engine/ui/Popup.h"

namespace engine {

SceneTree::SceneTree(const Clock& clock) : _clock(clock) {
    // The game's screens are built at once, a thousand-odd nodes: room for them up front spares the
    // registries their rehashes while the first screen is being made.
    _by_name.reserve(1024);
    _by_id.reserve(2048);
}

SceneTree::~SceneTree() {
    // Queued calls are dropped, not run. The root then exits while the registries still exist,
    // since leaving nodes take themselves out of them.
    _queue.clear();
    _queue_head = 0;
    if (_root) {
        _root->_propagate_exit();
        _root.reset();
    }
    _retired_roots.clear();
}

void SceneTree::_require(bool ok, const char* what) {
    if (!ok) {
#ifdef __EMSCRIPTEN__
        // The loader's printErr, as the line on stderr would reach it: the page links no C stdio.
        _emscripten_err(("scene tree: no service of type " + std::string(what) + " was registered").c_str());
#else
        std::fputs("scene tree: no service of type ", stderr);
        std::fputs(what, stderr);
        std::fputs(" was registered\n", stderr);
#endif
        std::abort();
    }
}

void*& SceneTree::_service_slot(const std::type_info& type) {
    for (auto& [t, service] : _services)
        if (*t == type) return service;
    return _services.emplace_back(&type, nullptr).second;
}

void* SceneTree::_find_service(const std::type_info& type) const {
    // The same type_info object first: the usual case, and no name comparison at all.
    for (const auto& [t, service] : _services)
        if (t == &type) return service;
    // One type can have several type_info objects, for instance across shared libraries, so the
    // second pass compares by value.
    for (const auto& [t, service] : _services)
        if (*t == type) return service;
    return nullptr;
}

void SceneTree::set_root(std::unique_ptr<Node> root) {
    if (_root) {
        _root->_propagate_exit();
        // Kept alive until the current event is over: its handlers may still be on the stack.
        _retired_roots.push_back(std::move(_root));
        call_deferred([this] { _retired_roots.clear(); });
    }
    _root = std::move(root);
    _changes.root_replaced = true;
    _modals.clear();
    ++_structure_version;
    if (_root) {
        _root->_propagate_enter(this);
        _root->_propagate_ready();
    }
}

// make_root runs during flush, so the new screen is built after the event that asked for it. The
// call has no target node, so it runs even if the asking node is gone.
void SceneTree::change_root_deferred(std::function<std::unique_ptr<Node>()> make_root) {
    call_deferred([this, make_root = std::move(make_root)] { set_root(make_root()); });
}

// Inside a deferred call, the event runs at once but flush returns straight away; what it queued
// waits for the outer flush.
void SceneTree::run_event(const std::function<void()>& event) {
    event();
    flush();
}

void SceneTree::call_deferred(std::function<void()> call) { _queue.push_back(QueuedCall{{}, nullptr, std::move(call)}); }

void SceneTree::call_deferred(const Node& target, std::function<void()> call) {
    _queue.push_back(QueuedCall{target.life(), &target, std::move(call)});
}

void SceneTree::flush() {
    if (_flushing) return;  // a nested flush would run calls out of order; the outer one drains
    _flushing = true;
    do {
        // Read in place and emptied once drained: calls queued meanwhile go on the end, and the
        // storage is reused by the next event instead of a block allocated per few calls.
        while (_queue_head < _queue.size()) {
            // Moved out first: the call may queue more, which can move the storage under a
            // reference.
            QueuedCall next = std::move(_queue[_queue_head++]);
            if (next.members) {
                // A member is tested just before its turn, since an earlier member's call may have
                // freed it or taken it out.
                for (const GroupMember& m : *next.members)
                    if (!m.life.expired() && m.node->is_inside_tree()) next.each(m.target);
                continue;
            }
            // expired() has to come first: node is a plain pointer and must not be followed once
            // its target is dead.
            if (next.node && (next.target.expired() || !next.node->is_inside_tree())) continue;
            next.call();
        }
        _queue.clear();
        _queue_head = 0;
        // Nodes go only when the queue is empty, so calls aimed at them have had their turn. Their
        // exit hooks may queue calls, which the outer loop then drains.
        _free_queued();
    } while (!_queue.empty());
    _flushing = false;
    // Emitted with _flushing already off, so an event run by a listener gets a flush of its own.
    settled.emit();
}

void SceneTree::_free_queued() {
    auto doomed = std::move(_to_free);
    _to_free.clear();
    for (auto& ref : doomed) {
        Node* node = ref.get();
        // Already destroyed, for instance along with a parent that was queued earlier.
        if (!node) continue;
        if (Node* parent = node->parent()) {
            parent->remove_child(*node);  // the returned owner goes out of scope here
        } else if (node == _root.get()) {
            // The root is retired rather than destroyed here; set_root defers the clean-up, which
            // brings flush round once more.
            set_root(nullptr);
        }
    }
}


// Puts a group into tree order if something may have upset it. changed goes up only when the order
// really differs, so cached casts outlast harmless moves.
void SceneTree::_sort(GroupEntry& entry) {
    if (!entry.unsorted) return;
    entry.unsorted = false;
    // Most changes of shape leave a group's order as it was: check before sorting.
    if (!std::is_sorted(entry.members.begin(), entry.members.end(), before_in_tree)) {
        std::stable_sort(entry.members.begin(), entry.members.end(), before_in_tree);
        ++entry.changed;
    }
}

std::vector<Node*> SceneTree::members(std::string_view group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return {};
    _sort(it->second);
    return it->second.members;
}

// Keeps, for a group and a type, the members that cast to it, in tree order. The list is good
// while at equals the group's changed: built at 7, it is reused until a join makes that 8, and the
// next lookup builds it afresh. Null means the group has no entry.
SceneTree::GroupEntry::Cast* SceneTree::_cast_slot(std::string_view group, const std::type_info& type, void* (*cast)(Node*)) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return nullptr;
    GroupEntry& entry = it->second;
    _sort(entry);
    GroupEntry::Cast* slot = nullptr;
    for (auto& c : entry.casts)
        if (c.type == &type) slot = &c;
    if (slot && slot->at == entry.changed) return slot;
    if (!slot) slot = &entry.casts.emplace_back(GroupEntry::Cast{&type, 0, {}});
    slot->at = entry.changed;
    slot->hits.clear();
    slot->snapshot = nullptr;  // broadcasts already queued keep theirs
    for (Node* n : entry.members)
        if (void* target = cast(n)) slot->hits.emplace_back(n, target);
    return slot;
}

// The reference is to the cache itself: a lookup after the group has changed rewrites it in place,
// so a caller that loops over it must not let that happen meanwhile.
const std::vector<std::pair<Node*, void*>>& SceneTree::_members_as(std::string_view group, const std::type_info& type,
                                                                   void* (*cast)(Node*)) {
    static const std::vector<std::pair<Node*, void*>> none;
    GroupEntry::Cast* slot = _cast_slot(group, type, cast);
    return slot ? slot->hits : none;
}

// One list is shared by the broadcasts queued until the group changes. It holds each member's life
// beside its pointer, which lets flush skip the dead. No matching member gives null.
SceneTree::GroupSnapshot SceneTree::_group_snapshot(std::string_view group, const std::type_info& type, void* (*cast)(Node*)) {
    GroupEntry::Cast* slot = _cast_slot(group, type, cast);
    if (!slot || slot->hits.empty()) return nullptr;
    if (!slot->snapshot) {
        auto members = std::make_shared<std::vector<GroupMember>>();
        members->reserve(slot->hits.size());
        for (auto [node, target] : slot->hits) members->push_back(GroupMember{node->life(), node, target});
        slot->snapshot = std::move(members);
    }
    return slot->snapshot;
}

void SceneTree::_group_joined(Node& node, const std::string& group) {
    auto it = _groups.find(std::string_view(group));
    if (it == _groups.end()) it = _groups.emplace(group, GroupEntry{}).first;
    it->second.members.push_back(&node);
    // Appended out of order and sorted at the next lookup, so many joins in a row cost one sort.
    it->second.unsorted = true;
    ++it->second.changed;
    ++_structure_version;
}

void SceneTree::_child_moved(Node& child) {
    // Only pairs with one node inside the moved subtree can have swapped: the groups of its nodes are
    // the ones to put in order again.
    auto mark = [this](auto& self, Node& n) -> void {
        for (const auto& g : n.groups())
            if (auto it = _groups.find(std::string_view(g)); it != _groups.end()) it->second.unsorted = true;
        for (const auto& c : n.children()) self(self, *c);
    };
    mark(mark, child);
    if (Node* parent = child.parent()) _structure_changed(*parent);
}

void SceneTree::_group_left(Node& node, std::string_view group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    // From the back: the newest members (the inbox's messages) are the ones that come and go.
    auto& members = it->second.members;
    for (size_t i = members.size(); i-- > 0;) {
        if (members[i] == &node) {
            // erase keeps the others in order, so no new sort is needed; changed goes up because
            // cached casts still hold this node.
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
            ++it->second.changed;
            break;
        }
    }
    ++_structure_version;
}

// The tree shares ownership, so the timer fires even if the caller drops the result. _timer_seq
// numbers the entries to settle equal due times.
std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds) {
    auto timer = std::make_shared<SceneTreeTimer>();
    timer->_due = now() + seconds;
    _timers.push_back(TimerEntry{{}, timer, timer->_due, ++_timer_seq});
    return timer;
}

std::optional<double> SceneTree::next_timer_due() const {
    std::optional<double> best;
    for (const auto& t : _timers) {
        if (!t.tree_timer && !t.timer.alive()) continue;
        if (!best || t.due < *best) best = t.due;
    }
    return best;
}

void SceneTree::run_due_timers() {
    for (;;) {
        // Clock and list are read again each round, since the last timeout may have started or
        // stopped timers.
        double t = now();
        auto due = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it) {
            if (it->due > t) continue;
            // Earliest due first, then the one started first: at 3.5, with (due 3, seq 5), (2, 6)
            // and (2, 4), the order is seq 4, 6, 5.
            if (due == _timers.end() || it->due < due->due || (it->due == due->due && it->seq < due->seq)) due = it;
        }
        if (due == _timers.end()) return;
        // Taken off the list before it fires, because the handler may change _timers or start the
        // same timer again.
        TimerEntry entry = std::move(*due);
        _timers.erase(due);
        if (entry.tree_timer) {
            run_event([&] { entry.tree_timer->timeout.emit(); });
        } else if (Timer* timer = entry.timer.get()) {
            run_event([&] { timer->_expire(entry.due); });
        }
    }
}

void SceneTree::_timer_started(Timer& timer, double due) {
    _timer_stopped(timer);
    _timers.push_back(TimerEntry{NodeRef<Timer>(&timer), nullptr, due, ++_timer_seq});
}

void SceneTree::_timer_stopped(const Timer& timer) {
    std::erase_if(_timers, [&](const TimerEntry& e) { return !e.tree_timer && (e.timer.get() == &timer || !e.timer.alive()); });
}

void SceneTree::input(InputEvent event) {
    InputObserver* observer = _input_observer;
    if (observer && event.kind != InputEvent::Kind::Quit) {
        // Indexed by the value of Kind, so the names must follow the order of its enumerators.
        static constexpr std::string_view NAMES[] = {"key", "touch", "back"};
        InputNote note;
        note.cmd = NAMES[static_cast<int>(event.kind)];
        note.event = &event;
        observer->input_taken(note);
    }
    _input(event);
    if (observer && observer == _input_observer) observer->input_done();
}

void SceneTree::_input(InputEvent& event) {
    run_event([&] {
        if (event.kind == InputEvent::Kind::Back) {
            back_requested.emit();
            return;
        }
        if (event.kind == InputEvent::Kind::Quit) {
            request_quit();
            return;
        }
        if (!_root) return;
        // The nodes are listed before any handler runs, since handlers may add or free nodes; a
        // freed one comes back null from its reference and is passed over. Nodes added by a
        // handler do not see this event.
        std::vector<NodeRef<Node>> order;
        std::vector<Node*> stack{_root.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order.emplace_back(n);
            const auto& kids = n->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
        }
        // InputHandlers are offered the event before the first UnhandledInputHandler; once handled
        // is set, the rest are skipped.
        for (auto& ref : order)
            if (auto* h = dynamic_cast<InputHandler*>(ref.get()); h && !event.handled) h->_input(event);
        for (auto& ref : order)
            if (auto* h = dynamic_cast<UnhandledInputHandler*>(ref.get()); h && !event.handled) h->_unhandled_input(event);
    });
}

void SceneTree::request_quit() {
    _quit = true;
    quit_requested.emit();
}

void SceneTree::set_screen_size(double width, double height) {
    if (width == _screen_width && height == _screen_height) return;
    _screen_width = width;
    _screen_height = height;
    screen_resized.emit();
}

void SceneTree::push_modal(Popup& popup) {
    // Removed first, so a popup opened again moves to the top: A, B and then A again leaves B, A.
    pop_modal(popup);
    _modals.emplace_back(&popup);
}

void SceneTree::pop_modal(const Popup& popup) {
    std::erase_if(_modals, [&](const NodeRef<Popup>& p) { return p.get() == &popup || !p.alive(); });
}

Popup* SceneTree::top_modal() const {
    for (auto it = _modals.rbegin(); it != _modals.rend(); ++it) {
        Popup* p = it->get();
        if (p && p->is_inside_tree() && p->is_visible_in_tree()) return p;
    }
    return nullptr;
}

namespace {

template <class F>
void walk(Node& from, F&& visit) {
    visit(from);
    for (const auto& c : from.children()) walk(*c, visit);
}

}  // namespace

Node* SceneTree::node_by_id(uint64_t id) const {
    // Without tracking there is no index, so the tree is walked. Id 0 is ruled out because nodes
    // that have left the tree carry it.
    if (!_track_changes) {
        Node* found = nullptr;
        if (_root && id != 0) walk(*_root, [&](Node& n) {
            if (n.id() == id) found = &n;
        });
        return found;
    }
    auto it = _by_id.find(id);
    return it == _by_id.end() ? nullptr : it->second;
}

void SceneTree::add_lazy_part(const Node& owner, std::function<void()> build) { _lazy_parts.emplace_back(owner.life(), std::move(build)); }

void SceneTree::build_lazy_parts() {
    // By index: a part's build may register another.
    for (size_t i = 0; i < _lazy_parts.size();) {
        if (_lazy_parts[i].first.expired()) {
            _lazy_parts.erase(_lazy_parts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Copied, as a build that registers another part may move the one being run. The part
        // stays listed while its owner lives, so build is called again on the next pass.
        auto build = _lazy_parts[i].second;
        build();
        ++i;
    }
}

void SceneTree::set_change_tracking(bool on) {
    if (on == _track_changes) return;
    _track_changes = on;
    _by_id.clear();
    if (!on) {
        _changes = TreeChanges{};
        return;
    }
    if (_root) walk(*_root, [&](Node& n) { _by_id[n.id()] = &n; });
}

TreeChanges SceneTree::take_changes() {
    TreeChanges out = std::move(_changes);
    // Moving leaves a plain flag as it was, so without the reset root_replaced would be reported
    // again.
    _changes = TreeChanges{};
    auto dedupe = [](std::vector<uint64_t>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    dedupe(out.changed);
    dedupe(out.restructured);
    dedupe(out.removed);
    return out;
}

void SceneTree::_node_entered(Node& node) {
    // A fresh id on each entry: a node taken out and put back counts as a new one to whoever
    // follows ids.
    node._id = ++_next_id;
    if (_track_changes) _by_id[node._id] = &node;
    for (const auto& g : node.groups()) _group_joined(node, g);
    _index_name(node);
    ++_structure_version;
}

void SceneTree::_node_exited(Node& node) {
    if (_track_changes) _by_id.erase(node._id);
    for (const auto& g : node.groups()) _group_left(node, g);
    _unindex_name(node, node.name());
    if (_track_changes) _changes.removed.push_back(node._id);
    node._id = 0;
    ++_structure_version;
    // Compared as nodes: a cast per leaving node would cost more than these short lists.
    for (const auto& m : _modals) {
        if (static_cast<const Node*>(m.get()) == &node) {
            // pop_modal erases from the list being looped over, so the loop has to end here;
            // push_modal keeps at most one entry per popup, so nothing is missed.
            pop_modal(*m.get());
            break;
        }
    }
    for (const auto& t : _timers) {
        if (!t.tree_timer && static_cast<const Node*>(t.timer.get()) == &node) {
            _timer_stopped(*t.timer.get());
            break;
        }
    }
}

void SceneTree::_node_renamed(Node& node, const std::string& old_name) {
    _unindex_name(node, old_name);
    _index_name(node);
    ++_structure_version;
}

void SceneTree::_index_name(Node& node) {
    auto it = _by_name.find(std::string_view(node.name()));
    if (it == _by_name.end()) it = _by_name.emplace(node.name(), std::vector<Node*>{}).first;
    it->second.push_back(&node);
}

void SceneTree::_unindex_name(Node& node, std::string_view name) {
    auto it = _by_name.find(name);
    if (it == _by_name.end()) return;
    auto& nodes = it->second;
    // From the back: the nodes that leave first are mostly the ones that came last (a message's parts).
    for (size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i] == &node) {
            // The last one fills the gap, which spares shifting the rest but loses their order.
            nodes[i] = nodes.back();
            nodes.pop_back();
            break;
        }
    }
    if (nodes.empty()) _by_name.erase(it);
}

const std::vector<Node*>& SceneTree::nodes_named(std::string_view name) const {
    static const std::vector<Node*> none;
    auto it = _by_name.find(name);
    return it == _by_name.end() ? none : it->second;
}

void SceneTree::_node_changed(const Node& node) {
    if (_track_changes) _changes.changed.push_back(node.id());
}

void SceneTree::_structure_changed(const Node& parent) {
    ++_structure_version;
    if (_track_changes) _changes.restructured.push_back(parent.id());
}

void SceneTree::_queue_free(Node& node) { _to_free.emplace_back(&node); }

}  // namespace engine
