/*
 * Turns a command aimed at a node into a player's action on a control: the node is cast to the
 * kind the action needs, checked for being within reach, and the action is run as one SceneTree
 * event between two calls to the input observer. The verdict returned is empty for an accepted
 * input and carries a refusal otherwise. A refusal comes before the event, so a refused input is
 * not reported to the observer. blur asks only that the field be inside the tree, not that it be
 * within reach.
 */
#include "engine/InputGate.h"

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/Ui.h"

namespace engine {

namespace {

InputVerdict refuse(Refusal why, std::string reason) { return InputVerdict::refused(why, std::move(reason)); }

// Shown, enabled and in front: what a finger on the screen could reach.
InputVerdict reachable(const Control& c) {
    if (c.accepts_input()) return {};
    // The first reason that fits is the one given: a control that is both hidden and disabled is
    // reported as not shown.
    if (!c.is_inside_tree() || !c.is_visible_in_tree()) return InputVerdict::unreachable(Refusal::NotShown, c);
    if (c.is_disabled()) return InputVerdict::unreachable(Refusal::Disabled, c);
    return InputVerdict::unreachable(Refusal::BehindPopup, c);
}

// Null stays null and a derived type passes, so a TextEdit is accepted where a LineEdit is asked
// for.
template <class T>
T* as(Node* node) {
    return node ? dynamic_cast<T*>(node) : nullptr;
}

std::string path_of(Node* node) { return node ? node_path(*node) : std::string("(none)"); }

// Runs an accepted input as one event, with the tree's observer told before and after.
void run_input(SceneTree& tree, InputNote note, const std::function<void()>& event) {
    InputObserver* observer = tree.input_observer();
    if (observer) observer->input_taken(note);
    tree.run_event(event);
    // The event may have replaced or removed the observer; only one that got input_taken and is
    // still installed is told of the end.
    if (observer && observer == tree.input_observer()) observer->input_done();
}

}  // namespace

InputVerdict InputVerdict::unreachable(Refusal why, const Control& control) {
    InputVerdict v;
    v.refusal = why;
    v._control = NodeRef<const Control>(&control);
    v._names_control = true;
    return v;
}

// The text is made when asked for, so the path is the control's place at that moment, not at the
// refusal. _names_control tells a refusal without a control from one whose control has gone since.
std::string InputVerdict::reason() const {
    if (!_names_control) return _reason;
    const Control* c = _control.get();
    const std::string path = c ? node_path(*c) : std::string("(gone)");
    switch (refusal) {
        case Refusal::NotShown: return "control " + path + " is not shown";
        case Refusal::Disabled: return "control " + path + " is disabled";
        case Refusal::BehindPopup: return "control " + path + " is behind an open popup";
        default: return _reason;
    }
}

InputVerdict InputGate::press(Node* node) {
    auto* b = as<BaseButton>(node);
    if (!b)
        return refuse(Refusal::WrongKind, "press: " + path_of(node) + " is a " + std::string(node ? node->type_name() : "nothing") +
                                              ", not a button");
    if (auto v = reachable(*b); !v) return v;
    run_input(_tree, {.cmd = "press", .control = b}, [b] { b->tap(); });
    return {};
}

InputVerdict InputGate::toggle(Node* node) {
    auto* b = as<CheckBox>(node);
    if (!b) return refuse(Refusal::WrongKind, "toggle: " + path_of(node) + " is not a check box");
    if (auto v = reachable(*b); !v) return v;
    run_input(_tree, {.cmd = "toggle", .control = b}, [b] { b->tap(); });
    return {};
}

InputVerdict InputGate::type(Node* node, std::string text) {
    auto* e = as<LineEdit>(node);
    if (!e) return refuse(Refusal::WrongKind, "type: " + path_of(node) + " is not a text field");
    if (auto v = reachable(*e); !v) return v;
    // text is moved out only inside the event, after input_taken has had the note.
    run_input(_tree, {.cmd = "type", .control = e, .text = text}, [e, &text] { e->type(std::move(text)); });
    return {};
}

InputVerdict InputGate::enter(Node* node) {
    auto* e = as<LineEdit>(node);
    if (!e) return refuse(Refusal::WrongKind, "enter: " + path_of(node) + " is not a text field");
    if (auto v = reachable(*e); !v) return v;
    run_input(_tree, {.cmd = "enter", .control = e}, [e] { e->enter(); });
    return {};
}

InputVerdict InputGate::blur(Node* node) {
    auto* e = as<LineEdit>(node);
    if (!e) return refuse(Refusal::WrongKind, "blur: " + path_of(node) + " is not a text field");
    if (!e->is_inside_tree()) return refuse(Refusal::NotShown, "control " + path_of(node) + " is not shown");
    run_input(_tree, {.cmd = "blur", .control = e}, [e] { e->blur(); });
    return {};
}

InputVerdict InputGate::slide(Node* node, double value) {
    auto* s = as<Slider>(node);
    if (!s) return refuse(Refusal::WrongKind, "slide: " + path_of(node) + " is not a slider");
    if (auto v = reachable(*s); !v) return v;
    // Beyond this a double no longer holds every whole number.
    if (!(value > -9.0e15 && value < 9.0e15)) return refuse(Refusal::OutOfRange, "slide: \"value\" is out of range");
    // The negated range test also refuses NaN, for which both comparisons are false. The cast
    // drops the fraction: 7.9 becomes 7 and -7.9 becomes -7.
    run_input(_tree, {.cmd = "slide", .control = s, .value = value}, [s, value] { s->set_value(static_cast<int64_t>(value)); });
    return {};
}

InputVerdict InputGate::tab(Node* node, int64_t index) {
    auto* t = as<TabContainer>(node);
    if (!t) return refuse(Refusal::WrongKind, "tab: " + path_of(node) + " is not a tab container");
    if (auto v = reachable(*t); !v) return v;
    if (index < 0 || index >= t->tab_count()) return refuse(Refusal::OutOfRange, "tab: index " + std::to_string(index) + " is out of range");
    // The range was checked on the 64-bit index, so this cast cannot cut a large value down to a
    // valid tab.
    run_input(_tree, {.cmd = "tab", .control = t, .index = index}, [t, index] { t->set_current_tab(static_cast<int>(index)); });
    return {};
}

}  // namespace engine
