// The one gate every player input passes, in the driver and in the browser alike.
#include <gtest/gtest.h>

#include <memory>

#include "engine/InputGate.h"
#include "engine/SceneTree.h"
#include "engine/Ui.h"

using namespace engine;

namespace {

struct StillClock : Clock {
    double now() const override { return 0; }
};

// A screen with a button, a field and a slider, and a popup that can cover them.
struct Screen {
    StillClock clock;
    // The tree is built from the clock, so the clock must be declared first; it is then also
    // destroyed last.
    SceneTree tree{clock};
    // The tree owns the controls; these pointers dangle once a control is freed.
    Button* button = nullptr;
    LineEdit* field = nullptr;
    Slider* slider = nullptr;
    Popup* popup = nullptr;
    Label* label = nullptr;
    int presses = 0, blurs = 0;
    Screen() {
        auto root = std::make_unique<Control>("Main");
        button = &root->add<Button>("Go", "Go");
        field = &root->add<LineEdit>("Name");
        slider = &root->add<Slider>("Amount", 1, 10, 1);
        label = &root->add<Label>("Caption", "x");
        popup = &root->add<Popup>("Notice");
        // Runs as an event so that calls queued while the root enters the tree are done before a
        // test starts.
        tree.run_event([&] { tree.set_root(std::move(root)); });
        // The handlers capture this, so a Screen must stay at the address where it was built.
        button->pressed.connect([this] { ++presses; });
        field->focus_exited.connect([this] { ++blurs; });
    }
};

}  // namespace

TEST(InputGate, AcceptsWhatAFingerCouldReachAndSaysWhyItRefusesTheRest) {
    struct Case {
        const char* why;
        void (*arrange)(Screen&);
        Refusal refusal;
        const char* reason;
    } cases[] = {
        {"shown and enabled", [](Screen&) {}, Refusal::None, ""},
        {"hidden", [](Screen& s) { s.button->hide(); }, Refusal::NotShown, "control Main/Go is not shown"},
        {"disabled", [](Screen& s) { s.button->set_disabled(true); }, Refusal::Disabled, "control Main/Go is disabled"},
        {"behind a popup", [](Screen& s) { s.popup->popup_centered(); }, Refusal::BehindPopup, "control Main/Go is behind an open popup"},
    };
    for (const auto& c : cases) {
        // Each case gets a new screen, since hiding, disabling or covering the button would carry
        // over into the next one.
        Screen s;
        s.tree.run_event([&] { c.arrange(s); });
        InputGate gate(s.tree);
        const InputVerdict v = gate.press(s.button);
        EXPECT_EQ(v.refusal, c.refusal) << c.why;
        EXPECT_EQ(v.reason(), c.reason) << c.why;
        // A refusal must also leave the control alone: the handler runs once for the accepted
        // press and not at all otherwise.
        EXPECT_EQ(s.presses, c.refusal == Refusal::None ? 1 : 0) << c.why;
    }
}

// The sentence is made when asked (bots never ask): from the control as it is then, and without it once
// the control is gone.
TEST(InputGate, AReasonReadAfterTheControlIsGoneSaysSo) {
    Screen s;
    InputGate gate(s.tree);
    s.tree.run_event([&] { s.button->set_disabled(true); });
    const InputVerdict refused = gate.press(s.button);
    // The button is destroyed when this event ends, before reason() is called. The verdict
    // therefore can't depend on the control still existing: the refusal kind stays, and the name
    // becomes (gone).
    s.tree.run_event([&] { s.button->queue_free(); });
    EXPECT_EQ(refused.refusal, Refusal::Disabled);
    EXPECT_EQ(refused.reason(), "control (gone) is disabled");
}

TEST(InputGate, TheWrongKindOfControlAndValuesOutOfRangeAreRefused) {
    Screen s;
    InputGate gate(s.tree);
    EXPECT_EQ(gate.press(s.label).reason(), "press: Main/Caption is a Label, not a button");
    EXPECT_EQ(gate.type(s.button, "x").reason(), "type: Main/Go is not a text field");
    EXPECT_EQ(gate.slide(s.field, 3).reason(), "slide: Main/Name is not a slider");
    EXPECT_EQ(gate.toggle(s.button).refusal, Refusal::WrongKind);
    // The gate refuses the value where the slider's own set_value would clamp it to 10, so the
    // slider stays at 1.
    EXPECT_EQ(gate.slide(s.slider, 1e16).refusal, Refusal::OutOfRange);
    EXPECT_EQ(s.slider->value(), 1);
    EXPECT_TRUE(gate.slide(s.slider, 7).accepted());
    EXPECT_EQ(s.slider->value(), 7);
}

TEST(InputGate, FocusCanLeaveAFieldThatAPopupCoveredButTypingIsRefused) {
    Screen s;
    InputGate gate(s.tree);
    s.tree.run_event([&] { s.popup->popup_centered(); });
    // The popup stops typing before the text changes, but it doesn't stop blur, which still emits
    // focus_exited. Code that reacts to leaving a field therefore runs even when a popup has
    // opened over it.
    EXPECT_EQ(gate.type(s.field, "Keeper").refusal, Refusal::BehindPopup);
    EXPECT_EQ(s.field->text(), "");
    EXPECT_TRUE(gate.blur(s.field).accepted());
    EXPECT_EQ(s.blurs, 1);
}
