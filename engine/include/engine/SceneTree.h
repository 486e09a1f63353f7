#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/Clock.h"
#include "engine/InputEvent.h"
#include "engine/InputObserver.h"
#include "engine/Node.h"
#include "engine/NodeRef.h"
#include "engine/Signal.h"

namespace engine {

class Timer;
class Popup;

// A one-shot wait that belongs to no node: create_timer(2.0) and connect to its timeout.
class SceneTreeTimer {
public:
    Signal<> timeout;
    double time_left(double now) const { return _due > now ? _due - now : 0.0; }

private:
    friend class SceneTree;
    double _due = 0;
};

// What changed since a renderer last looked: nodes whose drawn properties changed, nodes whose list
// of children changed, and nodes that left the tree.
struct TreeChanges {
    std::vector<uint64_t> changed;
    std::vector<uint64_t> restructured;
    std::vector<uint64_t> removed;
    bool root_replaced = false;
    bool empty() const { return changed.empty() && restructured.empty() && removed.empty() && !root_replaced; }
};

// The tree: one root, the group registry in tree order, the queue of calls run after the current
// event, timers on a clock, the stack of open modal popups, and the services the game hands its nodes.
class SceneTree {
public:
    explicit SceneTree(const Clock& clock);
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // Root. Replacing it destroys the old tree after the current event (nodes of the old tree may be
    // running the very handler that asked for the replacement).
    Node* root() const { return _root.get(); }
    void set_root(std::unique_ptr<Node> root);
    void change_root_deferred(std::function<std::unique_ptr<Node>()> make_root);

    // Services: typed, owned elsewhere (by the game), reached by every node through its tree.
    template <class T>
    void set_service(T* service) {
        _service_slot(typeid(T)) = service;
    }
    template <class T>
    T& service() const {
        void* found = _find_service(typeid(T));
        _require(found != nullptr, typeid(T).name());
        return *static_cast<T*>(found);
    }
    template <class T>
    T* find_service() const {
        return static_cast<T*>(_find_service(typeid(T)));
    }

    // Events. run_event handles one event and then every call it queued.
    void run_event(const std::function<void()>& event);
    void call_deferred(std::function<void()> call);
    // Skipped if the target has been destroyed or has left the tree by the time the call runs.
    void call_deferred(const Node& target, std::function<void()> call);
    void flush();
    size_t pending_calls() const { return _queue.size() - _queue_head; }
    // Raised when a flush has drained the queue: every call an event led to has run, so the game's
    // state is whole (what is kept on disk is written then).
    Signal<> settled;

    // Groups, members in tree order at the moment of the call.
    std::vector<Node*> members(std::string_view group);
    // The members that implement I, in tree order; the casts are kept until the group changes.
    template <class I>
    std::vector<I*> members_as(std::string_view group) {
        auto cast = [](Node* node) -> void* { return dynamic_cast<I*>(node); };
        const auto& hits = _members_as(group, typeid(I), cast);
        std::vector<I*> out;
        out.reserve(hits.size());
        for (auto [node, target] : hits) out.push_back(static_cast<I*>(target));
        return out;
    }
    // Queues one call per member that implements I; members without it are skipped. The calls run one
    // after another, each skipped as a call_deferred on that member would be (the member destroyed or
    // out of the tree by then): they are queued as one entry holding the group's members as they are now.
    template <class I, class F>
    void call_group(std::string_view group, F call) {
        auto cast = [](Node* node) -> void* { return dynamic_cast<I*>(node); };
        auto members = _group_snapshot(group, typeid(I), cast);
        if (!members) return;
        QueuedCall queued{{}, nullptr, {}};
        queued.members = std::move(members);
        queued.each = [call](void* target) { call(*static_cast<I*>(target)); };
        _queue.push_back(std::move(queued));
    }

    // Timers.
    double now() const { return _clock.now(); }
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds);
    std::optional<double> next_timer_due() const;
    // Fires every timer due at the clock's current time, earliest first; each expiry is one event.
    void run_due_timers();

    // Input. Handlers see every event (in tree order); unhandled ones then reach the unhandled handlers.
    void input(InputEvent event);
    // The one observer of input (a run recorder); null: none. The observer outlives its registration.
    void set_input_observer(InputObserver* observer) { _input_observer = observer; }
    InputObserver* input_observer() const { return _input_observer; }
    Signal<> back_requested;
    Signal<> quit_requested;
    bool quit_was_requested() const { return _quit; }
    void request_quit();

    // The size of the screen the tree is shown on, as its renderer last reported it (0 until then).
    // screen_resized fires when it changes.
    void set_screen_size(double width, double height);
    double screen_width() const { return _screen_width; }
    double screen_height() const { return _screen_height; }
    Signal<> screen_resized;

    // Modal popups: while one is open, only controls inside the top one take input.
    void push_modal(Popup& popup);
    void pop_modal(const Popup& popup);
    Popup* top_modal() const;

    // Moves whenever a path could name another node than before: a node came, went, moved or was renamed.
    uint64_t structure_version() const { return _structure_version; }
    // Every node of the tree with this name, in no particular order. Kept as nodes come, go and are
    // renamed, so that finding a node by path never walks the tree.
    const std::vector<Node*>& nodes_named(std::string_view name) const;

    // Parts that make some of their nodes only when they are looked at (an inbox keeps its messages as
    // data until it is opened). A reader of the whole tree, such as a driver or a test, builds them
    // first; a renderer need not, as such a part builds whatever it shows. Dropped with the owner.
    void add_lazy_part(const Node& owner, std::function<void()> build);
    void build_lazy_parts();

    // Node registry for renderers and the driver.
    Node* node_by_id(uint64_t id) const;
    TreeChanges take_changes();
    // Forgets what changed, without sorting it: for a renderer about to draw the whole tree anew.
    void discard_changes() { _changes = TreeChanges{}; }
    // A tree nobody draws (the headless driver) need not remember what changed.
    // Nor keep the registry by id: node_by_id then searches the tree.
    void set_change_tracking(bool on);

    // Used by nodes.
    void _group_joined(Node& node, const std::string& group);
    void _group_left(Node& node, std::string_view group);
    void _node_entered(Node& node);
    void _node_exited(Node& node);
    void _node_changed(const Node& node);
    void _structure_changed(const Node& parent);
    void _child_moved(Node& child);  // put in another place among its siblings
    void _node_renamed(Node& node, const std::string& old_name);
    void _queue_free(Node& node);
    void _timer_started(Timer& timer, double due);
    void _timer_stopped(const Timer& timer);

private:
    // A member of a group as a broadcast finds it: its life token, the node and the node cast.
    struct GroupMember {
        std::weak_ptr<const void> life;
        Node* node;
        void* target;
    };
    using GroupSnapshot = std::shared_ptr<const std::vector<GroupMember>>;
    struct QueuedCall {
        std::weak_ptr<const void> target;
        const Node* node;
        std::function<void()> call;
        // A broadcast instead: `each` on every member still alive and in the tree, in order.
        GroupSnapshot members = nullptr;
        std::function<void(void*)> each = nullptr;
    };
    struct TimerEntry {
        NodeRef<Timer> timer;
        std::shared_ptr<SceneTreeTimer> tree_timer;
        double due;
        uint64_t seq;
    };
    static void _require(bool ok, const char* what);
    void*& _service_slot(const std::type_info& type);
    void* _find_service(const std::type_info& type) const;
    void _free_queued();

    const Clock& _clock;
    std::vector<std::pair<std::weak_ptr<const void>, std::function<void()>>> _lazy_parts;
    std::unique_ptr<Node> _root;
    std::vector<std::unique_ptr<Node>> _retired_roots;
    // A handful of services, looked up on every handler call: a short list beats hashing type names.
    std::vector<std::pair<const std::type_info*, void*>> _services;
    std::vector<QueuedCall> _queue;  // first waiting call at _queue_head
    size_t _queue_head = 0;
    std::vector<NodeRef<Node>> _to_free;
    std::vector<TimerEntry> _timers;
    uint64_t _timer_seq = 0;
    std::vector<NodeRef<Popup>> _modals;
    std::unordered_map<uint64_t, Node*> _by_id;
    uint64_t _next_id = 0;
    // Members of each group, kept as nodes enter and leave; put in tree order only when a member joined
    // or moved since the last look, so a broadcast never walks the whole tree.
    struct GroupEntry {
        std::vector<Node*> members;
        bool unsorted = false;  // a member joined, or was moved among its siblings, since the last look
        uint64_t changed = 0;  // moves when a member joins, leaves or is put in another order
        // Members that implement an interface, kept while the group is as it was: a cast per member
        // per broadcast was a third of a run.
        struct Cast {
            const std::type_info* type;
            uint64_t at;
            std::vector<std::pair<Node*, void*>> hits;
            GroupSnapshot snapshot = nullptr;  // the hits with life tokens, made by the first broadcast
        };
        std::vector<Cast> casts;
    };
    void _sort(GroupEntry& entry);
    // Valid until the group next changes: callers copy what they keep.
    const std::vector<std::pair<Node*, void*>>& _members_as(std::string_view group, const std::type_info& type, void* (*cast)(Node*));
    GroupEntry::Cast* _cast_slot(std::string_view group, const std::type_info& type, void* (*cast)(Node*));
    // Shared by the broadcasts queued until the group changes; null for a group without such members.
    GroupSnapshot _group_snapshot(std::string_view group, const std::type_info& type, void* (*cast)(Node*));
    uint64_t _structure_version = 1;
    // Looked up by string_view without building a string on every broadcast.
    struct GroupHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, GroupEntry, GroupHash, std::equal_to<>> _groups;
    std::unordered_map<std::string, std::vector<Node*>, GroupHash, std::equal_to<>> _by_name;
    void _index_name(Node& node);
    void _unindex_name(Node& node, std::string_view name);
    TreeChanges _changes;
    bool _track_changes = true;
    void _input(InputEvent& event);
    bool _quit = false;
    InputObserver* _input_observer = nullptr;
    double _screen_width = 0, _screen_height = 0;
    bool _flushing = false;
};

}  // namespace engine
