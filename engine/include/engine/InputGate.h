#pragma once

#include <cstdint>
#include <string>

#include "engine/NodeRef.h"

namespace engine {

class Node;
class Control;
class SceneTree;

// Why the gate refused an input.
enum class Refusal : uint8_t { None, WrongKind, NotShown, Disabled, BehindPopup, OutOfRange };

// The answer to one input: accepted (and run as one event), or refused with the reason and a sentence
// naming the control.
struct InputVerdict {
    Refusal refusal = Refusal::None;
    bool accepted() const { return refusal == Refusal::None; }
    explicit operator bool() const { return accepted(); }
    // The sentence, made when asked: a bot that only needs yes or no never spells the control's path.
    std::string reason() const;

    static InputVerdict refused(Refusal why, std::string reason) {
        InputVerdict v;
        v.refusal = why;
        v._reason = std::move(reason);
        return v;
    }
    // Not shown, disabled or behind a popup: the sentence names the control as it stands when asked.
    static InputVerdict unreachable(Refusal why, const Control& control);

private:
    std::string _reason;
    NodeRef<const Control> _control;  // with an unreachable control
    bool _names_control = false;
};

// The one place that decides whether a player's input reaches a control: it is the right kind of
// control, shown, enabled and not behind an open popup. The headless driver and the DOM renderer both
// hand every input through here, so a tap the browser accepts is a tap the driver accepts. An accepted
// input runs as one event of the tree, with every call it queues.
class InputGate {
public:
    explicit InputGate(SceneTree& tree) : _tree(tree) {}

    InputVerdict press(Node* node);  // a button (a check box too)
    InputVerdict toggle(Node* node);  // a check box
    InputVerdict type(Node* node, std::string text);
    InputVerdict enter(Node* node);
    // Leaving a field is accepted whenever the field is in the tree: the browser takes focus away from a
    // field that a popup has just covered, or that has just been hidden.
    InputVerdict blur(Node* node);
    InputVerdict slide(Node* node, double value);
    InputVerdict tab(Node* node, int64_t index);

private:
    SceneTree& _tree;
};

}  // namespace engine
