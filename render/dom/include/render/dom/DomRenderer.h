#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SceneTree.h"
#include "render/dom/DomSink.h"

namespace render::dom {

// Mirrors a scene tree's controls into elements. After each event it asks the tree what changed and
// edits only those elements; input from the page comes back in as the same engine calls the headless
// driver makes, each one event with every call it queued.
class DomRenderer {
public:
    DomRenderer(engine::SceneTree& tree, DomSink& sink);

    // Applies what changed since the last call (the whole tree on the first call or after a new root).
    void update();

    // Input, through the engine's InputGate. Each returns false, and does nothing, when the control is
    // gone or takes no input now (hidden, disabled, behind a popup).
    bool tap(uint64_t id);
    bool toggle(uint64_t id);
    bool slide(uint64_t id, double value);
    bool type(uint64_t id, std::string text);
    bool enter(uint64_t id);
    bool blur(uint64_t id);
    bool select_tab(uint64_t id, int index);
    // The browser moves sliders, ticks boxes and edits fields on its own; this writes the model's value
    // back over the element whatever the mirror believes.
    void resync_input(uint64_t id);

    size_t element_count() const { return _mirror.size(); }

    static ElementKind kind_of(const engine::Node& node);

private:
    static ElementKind _kind_of(const engine::Node& node);

public:

private:
    struct Mirror {
        ElementKind kind = ElementKind::Node;
        uint64_t parent = 0;
        std::vector<uint64_t> children;
        std::string name, path, caption, placeholder, variant, texture, reason, points;
        std::vector<engine::TextSpan> spans;
        engine::Style style;
        bool hidden = false, disabled = false, checked = false, secret = false;
        double min = 0, max = 100, value = 0, scroll = 0, columns = 1, max_length = 0;
        std::vector<std::string> tabs;
        int current_tab = -1;
        bool lazy = false;  // hidden when built: its children are built the first time it is shown
        uint64_t synced = 0;  // the update that built it or took it over
    };

    void _apply_changes();
    // An update after the first: what changed since the last one.
    void _apply_update();
    void _rebuild();
    void _build(engine::Node& node, uint64_t parent, uint64_t before, int same = -1);
    // The last sibling built in a run of siblings, which the next one may be a copy of.
    struct Built {
        const engine::Node* node = nullptr;
        std::string shape;  // its make, worked out when a sibling might share it; empty: not yet
    };
    void _build_sibling(engine::Node& node, uint64_t parent, uint64_t before, int same, Built& last);
    void _copy(engine::Node& node, uint64_t from, uint64_t parent, uint64_t before, int same);
    static bool _copy_shape(const engine::Node& node, std::string& out);
    void _build_children(engine::Node& node, Mirror& m);
    void _sync(const engine::Node& node, Mirror& m);
    void _reconcile(engine::Node& node);
    void _refresh_paths(const engine::Node& node);
    bool _shape_of(uint64_t id, std::string& out) const;
    static bool _shape_of(const engine::Node& node, std::string& out);
    void _adopt(engine::Node& node, uint64_t old_id, uint64_t parent);
    // same: how many siblings before the node have its name, when known (-1: count them).
    std::string _path_of(const engine::Node& node, int same = -1) const;
    static std::vector<int> _same_named_before(const engine::Node& parent);

    engine::SceneTree& _tree;
    DomSink& _sink;
    std::unordered_map<uint64_t, Mirror> _mirror;
    // During one update: the removed nodes' mirrors, and the removed subtrees whose elements a new
    // subtree of the same shape may take over (by shape), before what is left goes off the page.
    std::unordered_map<uint64_t, Mirror> _spare;
    std::unordered_map<std::string, std::vector<uint64_t>> _spare_tops;
    uint64_t _root = 0;
    uint64_t _update = 0;  // counts the updates that had changes
    bool _built = false;
};

}  // namespace render::dom
