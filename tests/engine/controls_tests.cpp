/*
 * Drives the controls directly, with no renderer, and checks what they hold, emit and report.
 * Handlers connected to a control's signals record what they receive, and the tests compare that
 * record with the expected order. Tests about visibility, input or redrawing put the controls in a
 * SceneTree, while the others use a control on its own.
 */
#include <gtest/gtest.h>

#include "engine/SceneTree.h"
#include "engine/Ui.h"

using namespace engine;

namespace {
// The tree needs a clock, but nothing tested here waits for time to pass.
struct TestClock : Clock {
    double now() const override { return 0; }
};
}  // namespace

TEST(Slider, ValueIsAlwaysClampedAndEveryChangeEmitsItsValue) {
    Slider s("S", 1, 100, 1);
    std::vector<int64_t> seen;
    s.value_changed.connect([&](int64_t v) { seen.push_back(v); });
    s.set_value(0);     // below min: stays 1, no change
    s.set_value(50);    // change
    s.set_max(30);      // clamps the value down: a change
    s.set_value(30);    // same value: no event
    s.set_value(1000);  // clamps to 30: no change
    s.set_min(40);      // min above max: min wins
    // Six calls give three events. The last one reports 40 although the maximum is 30, so a
    // handler can't rely on the value staying within the maximum once the bounds cross.
    EXPECT_EQ(seen, (std::vector<int64_t>{50, 30, 40}));
    EXPECT_EQ(s.value(), 40);
}

// A span with std::nullopt has no colour of its own, which differs from one that is explicitly
// white.
struct MarkupCase {
    const char* markup;
    std::vector<TextSpan> spans;
};

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, ParsesColourTagsAndShowsEverythingElseAsText) { EXPECT_EQ(parse_color_markup(GetParam().markup), GetParam().spans); }

// Closing a tag returns to the colour around it, so z is green again after the red y. Eight hex
// digits end in the alpha, 80 being 128, and six give 255. A tag that isn't understood stays in
// the text together with its closing tag. Empty markup gives no spans, not one empty span.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markup,
    ::testing::Values(MarkupCase{"plain", {{"plain", std::nullopt}}},
                      MarkupCase{"[color=white]White Noise[/color]", {{"White Noise", Color{255, 255, 255, 255}}}},
                      MarkupCase{"a[color=#ff0000]b[/color]c", {{"a", std::nullopt}, {"b", Color{255, 0, 0, 255}}, {"c", std::nullopt}}},
                      MarkupCase{"[color=#00ff0080]x[color=red]y[/color]z[/color]",
                                 {{"x", Color{0, 255, 0, 128}}, {"y", Color{255, 0, 0, 255}}, {"z", Color{0, 255, 0, 128}}}},
                      MarkupCase{"[b]bold[/b] [url=x]u[/url]", {{"[b]bold[/b] [url=x]u[/url]", std::nullopt}}},
                      MarkupCase{"[color=nocolour]x[/color]", {{"[color=nocolour]x[/color]", std::nullopt}}},
                      MarkupCase{"<script>alert(1)</script>[", {{"<script>alert(1)</script>[", std::nullopt}}}, MarkupCase{"", {}}));

// What a renderer reads of a label and which edits it is told of: the markup's spans whatever route set
// it, and a change only where the shown text is another.
TEST(Controls, LabelsShowTheirLatestTextAndReportOnlyRealChanges) {
    TestClock clock;
    SceneTree tree(clock);
    auto root = std::make_unique<Control>("Root");
    auto& rich = root->add<RichTextLabel>("Rich", "[color=red]r[/color]s");
    auto& amount = root->add<Label>("Amount");
    auto& shown = root->add<Label>("Shown", "1,000");
    tree.set_root(std::move(root));
    // Discards what building the tree reported, so that the first check sees only the edits made
    // below.
    tree.take_changes();
    using Names = std::vector<std::string>;
    // Each call empties the tree's record, so it answers for the edits since the previous call
    // only.
    auto changed = [&] {
        Names names;
        for (uint64_t id : tree.take_changes().changed) names.push_back(tree.node_by_id(id)->name());
        return names;
    };
    std::string (*format)(int64_t) = [](int64_t v) { return v == 1000 ? std::string("1,000") : std::to_string(v); };

    EXPECT_EQ(rich.spans(), parse_color_markup("[color=red]r[/color]s"));
    EXPECT_EQ(rich.text(), "rs");
    rich.set_markup("[color=#00ff00]g[/color]");
    rich.append_markup("h");
    // Two edits to one label between reads are reported once.
    EXPECT_EQ(changed(), (Names{"Rich"}));
    EXPECT_EQ(rich.spans(), parse_color_markup("[color=#00ff00]g[/color]h"));
    rich.set_markup("[color=#00ff00]g[/color]h");  // the same markup: nothing to redraw
    EXPECT_EQ(changed(), Names{});
    rich.clear();
    EXPECT_EQ(changed(), (Names{"Rich"}));
    EXPECT_TRUE(rich.spans().empty());
    EXPECT_EQ(rich.text(), "");

    amount.set_number(1000, format);  // from nothing: a change, formatted when read
    shown.set_number(1000, format);   // the text it already shows: no change
    EXPECT_EQ(changed(), (Names{"Amount"}));
    EXPECT_EQ(amount.text(), "1,000");
    EXPECT_EQ(shown.text(), "1,000");
    // Amount already holds 1000, so of these two calls only the one on Shown counts as a change.
    amount.set_number(1000, format);
    shown.set_number(7, format);
    EXPECT_EQ(changed(), (Names{"Shown"}));
    EXPECT_EQ(shown.text(), "7");
}

TEST(Controls, ModalPopupTakesInputFromEverythingBehindIt) {
    TestClock clock;
    SceneTree tree(clock);
    auto root = std::make_unique<Control>("Root");
    auto& behind = root->add<Button>("Behind");
    auto& popup = root->add<Popup>("Popup");
    auto& inside = popup.add<Button>("Inside");
    auto& nested = popup.add<Popup>("Nested");
    auto& deep = nested.add<Button>("Deep");
    // The tree takes over the root's pointer and the nodes stay where they are, so the references
    // above remain valid.
    tree.set_root(std::move(root));

    EXPECT_TRUE(behind.accepts_input());
    EXPECT_FALSE(inside.accepts_input()) << "a closed popup hides its controls";
    popup.popup_centered();
    EXPECT_FALSE(behind.accepts_input());
    EXPECT_TRUE(inside.accepts_input());
    nested.popup_centered();
    // The nested popup covers the popup that holds it, so only the innermost open one takes input.
    EXPECT_FALSE(inside.accepts_input());
    EXPECT_TRUE(deep.accepts_input());
    // Nested was never hidden itself, yet it must stop blocking once its parent is closed.
    popup.hide();  // closing the outer one also closes what it holds
    EXPECT_TRUE(behind.accepts_input());
    behind.set_disabled(true);
    EXPECT_FALSE(behind.accepts_input());
}

TEST(Controls, TapAndToggleEmitInAToolkitsOrder) {
    CheckBox box("Box");
    std::vector<std::string> got;
    box.toggled.connect([&](bool on) { got.push_back(on ? "on" : "off"); });
    box.button_down.connect([&] { got.push_back("down"); });
    box.pressed.connect([&] { got.push_back("pressed"); });
    box.button_up.connect([&] { got.push_back("up"); });
    box.tap();
    // The toggle is announced before the press, so a pressed handler runs when the toggled
    // handlers have already seen the new state.
    EXPECT_EQ(got, (std::vector<std::string>{"on", "down", "pressed", "up"}));
}

TEST(Controls, LineEditTypingEmitsAndRespectsMaxLengthInCharacters) {
    LineEdit edit("E");
    std::string last;
    edit.text_changed.connect([&](std::string t) { last = t; });
    edit.set_max_length(3);
    // The limit counts code points, and a cut must not split one: two emoji and a letter are nine
    // bytes but three characters. That literal is written in two pieces because the hex escape
    // would otherwise take the a and b as further digits.
    const std::pair<std::string, std::string> cases[] = {
        {"ab\xC3\xA9", "ab\xC3\xA9"},             // "abé" is three characters, four bytes
        {"ab\xC3\xA9z", "ab\xC3\xA9"},            // a fourth is refused
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "ab", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "a"},  // two emoji and a letter
        {"abc", "abc"},
        {"", ""},
    };
    // One field serves all the cases, which works because type() replaces the text and doesn't
    // append to it.
    for (const auto& [typed, kept] : cases) {
        edit.type(typed);
        EXPECT_EQ(edit.text(), kept) << typed;
    }
    edit.type("ab");
    EXPECT_EQ(last, "ab");
    edit.set_text("by code");
    EXPECT_EQ(last, "ab") << "setting text from code is not an edit";
}

TEST(Controls, TabContainerShowsOnlyTheCurrentTab) {
    TestClock clock;
    SceneTree tree(clock);
    auto tabs = std::make_unique<TabContainer>("Tabs");
    auto& a = tabs->add<Control>("A");
    auto& b = tabs->add<Control>("B");
    // The pointer is moved into the tree on the next line, so the container is reached through
    // this reference afterwards.
    auto& ref = *tabs;
    tree.set_root(std::move(tabs));
    EXPECT_TRUE(a.visible());
    EXPECT_FALSE(b.visible());
    int changed = -1;
    ref.tab_changed.connect([&](int i) { changed = i; });
    ref.set_current_tab(1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(a.visible());
    // With two tabs, index 5 is out of range and is ignored; it isn't clamped or wrapped.
    ref.set_current_tab(5);
    EXPECT_EQ(ref.current_tab(), 1);
}
