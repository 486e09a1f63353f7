// The DOM mirror: what it sends the page after each event, checked against a sink that records every
// edit. The page itself is exercised by the browser suites.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/Ui.h"
#include "render/dom/DomRenderer.h"

namespace {

using namespace engine;
using render::dom::DomRenderer;
using render::dom::ElementKind;

// Time stands still at 0, so two updates in one test never differ because time has passed between
// them; what reaches the sink comes from the test's own changes to the tree.
struct StillClock : Clock {
    double now() const override { return 0; }
};

// Writes each sink call down as one line of text, in call order, so that a test can check both
// which edits were sent and their order. Enum values go in as plain integers, and many expected
// strings below spell those integers out: putting a new value in the middle of Text, Flag or
// Number would break them.
struct Recorder : render::dom::DomSink {
    std::vector<std::string> edits;
    void create(uint64_t id, ElementKind kind) override {
        edits.push_back("create " + std::to_string(id) + " " + std::to_string(int(kind)));
    }
    // A `before` of 0 means that there is no right neighbour, so the element goes last in its
    // parent.
    void place(uint64_t id, uint64_t parent, uint64_t before) override {
        edits.push_back("place " + std::to_string(id) + " in " + std::to_string(parent) + " before " + std::to_string(before));
    }
    void remove(uint64_t id) override { edits.push_back("remove " + std::to_string(id)); }
    void rekey(uint64_t from, uint64_t to) override { edits.push_back("rekey " + std::to_string(from) + " " + std::to_string(to)); }
    // The pairs are written as source>new, so a copy of element 7 with the new id 12 gives " 7>12"
    // after the path of the new top.
    void copy(uint64_t from, const std::vector<std::pair<uint64_t, uint64_t>>& ids, std::string_view path) override {
        std::string s = "copy " + std::to_string(from) + " as " + std::string(path);
        for (const auto& [source, id] : ids) s += " " + std::to_string(source) + ">" + std::to_string(id);
        edits.push_back(s);
    }
    // The kinds of text that the tests spell as numbers: 0 is the caption, 4 the name, 5 the path,
    // 6 the reason a button is disabled and 7 a sparkline's series.
    void set_text(uint64_t id, render::dom::Text what, std::string_view v) override {
        edits.push_back("text " + std::to_string(id) + " " + std::to_string(int(what)) + " " + std::string(v));
    }
    // Flag 0 is on for a hidden element and flag 1 for a disabled one, so opening a popup reads
    // "flag <id> 0 off".
    void set_flag(uint64_t id, render::dom::Flag what, bool on) override {
        edits.push_back("flag " + std::to_string(id) + " " + std::to_string(int(what)) + " " + (on ? "on" : "off"));
    }
    // The value is cut to a whole number, so 10.0 reads "10" and the expected strings need no
    // decimals. A change in the fraction alone would give the same line twice.
    void set_number(uint64_t id, render::dom::Number what, double v) override {
        edits.push_back("number " + std::to_string(id) + " " + std::to_string(int(what)) + " " + std::to_string(int64_t(v)));
    }
    // Each span stands in its own brackets, and its colour follows a bar if it has one: red text
    // reads [Hot|#ff0000ff], text without a colour just [Hot].
    void set_spans(uint64_t id, const std::vector<TextSpan>& spans) override {
        std::string s = "spans " + std::to_string(id);
        for (const auto& span : spans) s += " [" + span.text + (span.color ? "|" + span.color->to_hex() : "") + "]";
        edits.push_back(s);
    }
    // The line says that a style was sent, not what is in it, so no test here can check a style's
    // contents.
    void set_style(uint64_t id, const Style&) override { edits.push_back("style " + std::to_string(id)); }
    void set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) override {
        std::string s = "tabs " + std::to_string(id) + " " + std::to_string(current);
        for (const auto& t : titles) s += " " + t;
        edits.push_back(s);
    }
    // Hands over the recorded edits and leaves the list empty, so each call returns what was sent
    // since the last one. A test that skips it after its setup finds the setup's edits mixed into
    // its result.
    std::vector<std::string> take() { return std::exchange(edits, {}); }
};

// The line Recorder writes when the caption of `n` is set to `v`; the 0 is the caption's number.
std::string text_edit(const Node& n, const std::string& v) { return "text " + std::to_string(n.id()) + " 0 " + v; }

// A small page already built and its first edits thrown away: Main holds Screen (Day, Travel) and
// a closed Popup (Close). Each test then changes the tree in run_event(), calls renderer.update()
// and reads the edits with sink.take().
class DomMirror : public ::testing::Test {
protected:
    void SetUp() override {
        // The plain pointers are collected while the tree is put together. Handing the root over
        // moves its unique_ptr and not the nodes, so they stay good until a test removes the node
        // they point to.
        auto root = std::make_unique<Control>("Main");
        screen = &root->add<VBoxContainer>("Screen");
        day = &screen->add<Label>("Day", "1");
        travel = &screen->add<Button>("Travel", "Travel");
        popup = &root->add<Popup>("Popup");
        close = &popup->add<Button>("Close", "Close");
        tree.set_root(std::move(root));
        // The first update sends the whole page; dropping those edits lets each test compare its
        // own with an exact list.
        renderer.update();
        sink.take();
    }
    // The order of these members matters: the tree is constructed from the clock, and the renderer
    // from the tree and the sink. Members are built from the top down and destroyed from the
    // bottom up, so the renderer goes before what it was given.
    StillClock clock;
    SceneTree tree{clock};
    Recorder sink;
    DomRenderer renderer{tree, sink};
    VBoxContainer* screen = nullptr;
    Label* day = nullptr;
    Button* travel = nullptr;
    Popup* popup = nullptr;
    Button* close = nullptr;
};

// Sets up its own tree and renderer instead of using the fixture, because it checks the very edits
// that the fixture throws away.
TEST(DomMirrorBuild, FirstUpdateBuildsEveryNodeWithItsKindNameAndPathThenPlacesItWhole) {
    StillClock clock;
    SceneTree tree(clock);
    Recorder sink;
    DomRenderer renderer(tree, sink);
    auto root = std::make_unique<Control>("Main");
    auto& row = root->add<HBoxContainer>("Row");
    auto& slider = row.add<Slider>("QuantitySlider", 1, 40, 5);
    // A plain Node, not a Control, still gets an element of kind Node, so it counts among the four
    // at the end.
    auto& timer = root->add<Node>("NotDrawn");
    tree.set_root(std::move(root));
    renderer.update();
    const auto e = sink.take();
    auto has = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) != e.end(); };
    EXPECT_TRUE(has("create " + std::to_string(slider.id()) + " " + std::to_string(int(ElementKind::Slider))));
    EXPECT_TRUE(has("create " + std::to_string(timer.id()) + " " + std::to_string(int(ElementKind::Node))));
    EXPECT_TRUE(has("text " + std::to_string(slider.id()) + " 5 Main/Row/QuantitySlider"));
    EXPECT_TRUE(has("text " + std::to_string(slider.id()) + " 4 QuantitySlider"));
    // Range before value, so that the page never clamps the value into a stale range.
    auto at = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
    // Number 1 carries the slider's maximum, 40, and number 2 its value, 5. `at` gives a line's
    // index in the edits, so the smaller one was sent first.
    EXPECT_LT(at("number " + std::to_string(slider.id()) + " 1 40"), at("number " + std::to_string(slider.id()) + " 2 5"));
    // Children go into their parent before the parent goes onto the page.
    EXPECT_LT(at("place " + std::to_string(slider.id()) + " in " + std::to_string(row.id()) + " before 0"),
              at("place " + std::to_string(row.id()) + " in " + std::to_string(tree.root()->id()) + " before 0"));
    // Main, Row, QuantitySlider and NotDrawn.
    EXPECT_EQ(renderer.element_count(), 4u);
}

// The event runs twice with the same text "2": the first time it differs from the "1" on the page
// and gives one edit, the second time it matches what was sent and gives none.
TEST_F(DomMirror, AChangedLabelIsTheOnlyEditAndNothingChangedMeansNoEdit) {
    tree.run_event([&] { day->set_text("2"); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{text_edit(*day, "2")});
    tree.run_event([&] { day->set_text("2"); });
    renderer.update();
    EXPECT_TRUE(sink.take().empty());
}

TEST_F(DomMirror, ARemovedSubtreeLeavesInOneEditAtItsTop) {
    // The id is read before the event because the node is gone by the time the edits are compared.
    const uint64_t screen_id = screen->id();
    tree.run_event([&] { screen->queue_free(); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{"remove " + std::to_string(screen_id)});
    EXPECT_EQ(renderer.element_count(), 2u);  // Main and the closed popup: nothing of the screen is kept
}

// Follows a list that is emptied and filled again in one event. The renderer can give an old row's
// elements the ids of a new row (rekey) if both are made of the same parts, and then sends just
// the differences. The counts below show how many rows were taken over, built or removed.
TEST_F(DomMirror, ARefilledListKeepsTheElementsOfRowsOfTheSameMakeAndSendsOnlyWhatDiffers) {
    VBoxContainer* list = nullptr;
    // A row: its name, a button, a closed card; `field` rows hold a text field instead of the button.
    auto row = [&](const std::string& who, bool field) {
        auto& r = list->add<HBoxContainer>("Row");
        r.add<Label>("Name", who);
        if (field)
            r.add<LineEdit>("Note");
        else
            r.add<Button>("Open", "Open");
        r.add<Popup>("Card").add<Label>("Who", who);
        return &r;
    };
    std::vector<uint64_t> old_ids;
    tree.run_event([&] {
        list = &screen->add<VBoxContainer>("List");
        // Three rows have a button and the fourth, at old_ids[3], has a text field. Each row gives
        // four elements: the row, its name, its button or field and its card. The label inside the
        // closed card has none yet, so the four rows come to 16.
        for (const char* who : {"Ann", "Bob", "Cy"}) old_ids.push_back(row(who, false)->id());
        old_ids.push_back(row("Di", true)->id());
    });
    renderer.update();
    sink.take();
    const size_t before = renderer.element_count();

    std::vector<HBoxContainer*> rows;
    tree.run_event([&] {
        while (list->child_count() > 0) list->remove_child(*list->child(0));
        // A braced list is evaluated from left to right, so the rows stand in the list as Eve,
        // Bob, Di, and rows[0] and rows[1] are the two with a button.
        rows = {row("Eve", false), row("Bob", false), row("Di", true)};
    });
    renderer.update();
    const auto e = sink.take();
    auto count = [&](const std::string& prefix) {
        return std::count_if(e.begin(), e.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    };
    // Two rows of the button's make take over two old ones whole (row, name, button, closed card); the
    // row with a field is built anew, and the old rows left over leave the page at their tops.
    EXPECT_EQ(count("rekey "), 8);
    // The four creations are the new row with a field: the row, its name, its field and its closed
    // card.
    EXPECT_EQ(count("create "), 4);
    // One remove is for the third old row with a button, which no new row needed, and one for the
    // old row with a field.
    EXPECT_EQ(count("remove "), 2);
    // Four old rows of four elements became three rows of four: 16 less 12.
    EXPECT_EQ(renderer.element_count(), before - 4);
    // For the two rows that took over old elements, each row is placed once and its button's
    // caption is not sent again, yet a tap under the new button's id arrives.
    for (auto* r : {rows[0], rows[1]}) {
        EXPECT_EQ(count("place " + std::to_string(r->id()) + " in " + std::to_string(list->id())), 1);
        EXPECT_EQ(count("text " + std::to_string(r->child(1)->id()) + " 0 "), 0) << "the button's caption is the same";
        EXPECT_TRUE(renderer.tap(r->child(1)->id())) << "input reaches the new row through the old element";
    }
    // Whatever old row each took over, the page ends with the new texts.
    auto name_on_page = [&](HBoxContainer* r) {
        const std::string want = "text " + std::to_string(r->child(0)->id()) + " 0 ";
        for (const auto& s : e)
            if (s.rfind(want, 0) == 0) return s.substr(want.size());
        // No text edit for this label means that the element it took over already showed the right
        // name.
        return std::string("(kept)");
    };
    EXPECT_EQ(name_on_page(rows[0]), "Eve");
    const std::string bob = name_on_page(rows[1]);
    // Which old row Bob's new row takes over is left open. If it is the old Bob's, no name is
    // sent; if it is another, the name is sent as "Bob". Both leave the page right.
    EXPECT_TRUE(bob == "Bob" || bob == "(kept)") << bob;
    EXPECT_EQ(count("remove " + std::to_string(old_ids[3])), 1) << "a row with a field is never taken over";
}

// Edits are worked out at update() from the node as it then stands, so the caption "0" and the
// name "Cash", both replaced within the event, never reach the page.
TEST_F(DomMirror, ANodeAddedAndChangedInOneEventIsBuiltAsItIsThenWithNoSecondEdit) {
    Label* added = nullptr;
    tree.run_event([&] {
        added = &screen->add<Label>("Cash", "0");
        added->set_text("2,500");
        added->set_name("CashAmount");
    });
    renderer.update();
    const auto e = sink.take();
    auto count = [&](const std::string& s) { return std::count(e.begin(), e.end(), s); };
    EXPECT_EQ(count(text_edit(*added, "2,500")), 1);
    EXPECT_EQ(count(text_edit(*added, "0")), 0);
    EXPECT_EQ(count("text " + std::to_string(added->id()) + " 5 Main/Screen/CashAmount"), 1);
    // The space after the id in the prefix keeps id 1 from matching the lines of id 12.
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [&](const std::string& s) { return s.rfind("text " + std::to_string(added->id()) + " ", 0) == 0; }), 3)
        << "its name, path and caption, once each";
    tree.run_event([&] { added->set_text("2,600"); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{text_edit(*added, "2,600")}) << "and later changes still reach it";
}

// A new child is first appended and then moved, and the page hears of its final place: Cash goes
// from the end to index 1, between Day and Travel, so it is placed before Travel.
TEST_F(DomMirror, ANewChildGoesBeforeItsRightNeighbourAndMovesFollowTheTree) {
    Label* added = nullptr;
    tree.run_event([&] {
        added = &screen->add<Label>("Cash", "2,500");
        screen->move_child(*added, 1);
    });
    renderer.update();
    const auto e = sink.take();
    EXPECT_NE(std::find(e.begin(), e.end(),
                        "place " + std::to_string(added->id()) + " in " + std::to_string(screen->id()) + " before " +
                            std::to_string(travel->id())),
              e.end());

    // Moving Travel to the front makes Day its right neighbour, so the edit names Day's id.
    tree.run_event([&] { screen->move_child(*travel, 0); });
    renderer.update();
    const auto moved = sink.take();
    EXPECT_NE(
        std::find(moved.begin(), moved.end(),
                  "place " + std::to_string(travel->id()) + " in " + std::to_string(screen->id()) + " before " + std::to_string(day->id())),
        moved.end());
}

// A node's path can change though nothing was done to the node itself. Two children named Message
// cannot share one path; once the first is gone, the second takes the plain one, and the page must
// be told or it would go on using the old path.
TEST_F(DomMirror, PathsOfSameNamedSiblingsFollowTheirPlace) {
    Label* first = nullptr;
    Label* second = nullptr;
    tree.run_event([&] {
        first = &screen->add<Label>("Message");
        second = &screen->add<Label>("Message");
    });
    renderer.update();
    sink.take();
    tree.run_event([&] { first->queue_free(); });
    renderer.update();
    const auto e = sink.take();
    EXPECT_NE(std::find(e.begin(), e.end(), "text " + std::to_string(second->id()) + " 5 Main/Screen/Message"), e.end());
}

// Red is a colour the parser knows, so its tag becomes a span with a colour. The other tag names
// no valid colour and stays in the text letter for letter, as does the angle-bracket tag before
// it: both end up in one span without a colour.
TEST_F(DomMirror, ColourMarkupArrivesAsTextSpansWithParsedColours) {
    RichTextLabel* rich = nullptr;
    tree.run_event([&] { rich = &screen->add<RichTextLabel>("Name", "[color=red]Hot[/color] <b>[color=javascript:x]x[/color]"); });
    renderer.update();
    const auto e = sink.take();
    EXPECT_NE(std::find(e.begin(), e.end(), "spans " + std::to_string(rich->id()) + " [Hot|#ff0000ff] [ <b>[color=javascript:x]x[/color]]"),
              e.end());
}

// tap() returns whether the input was taken, and the counter shows whether the button's signal
// fired. Being in the tree is not enough: an open popup in front or the disabled state makes it
// refuse.
TEST_F(DomMirror, InputReachesOnlyControlsThatTakeItNow) {
    int taps = 0;
    travel->pressed.connect([&] { ++taps; });
    // Close hides the popup in its own handler, which is what makes Travel reachable again for the
    // tap after it.
    close->pressed.connect([&] { tree.run_event([&] { popup->hide(); }); });
    EXPECT_TRUE(renderer.tap(travel->id()));
    EXPECT_EQ(taps, 1);

    tree.run_event([&] { popup->popup_centered(); });
    EXPECT_FALSE(renderer.tap(travel->id())) << "a tap behind an open popup is refused";
    EXPECT_TRUE(renderer.tap(close->id()));
    EXPECT_TRUE(renderer.tap(travel->id()));
    // Two and not three: the tap refused while the popup was open did not fire the signal.
    EXPECT_EQ(taps, 2);

    tree.run_event([&] { travel->set_disabled(true); });
    EXPECT_FALSE(renderer.tap(travel->id()));
    EXPECT_FALSE(renderer.tap(987654)) << "an id the tree does not know";
}

// The range is 1 to 10, so a slide to 50 is accepted but stored as 10. The page's own control may
// still stand at 50, and a further update would find nothing new in the model to send;
// resync_input() sends the value again although it has not changed.
TEST_F(DomMirror, SlidesAreClampedByTheModelAndWrittenBackToThePage) {
    Slider* slider = nullptr;
    tree.run_event([&] { slider = &screen->add<Slider>("QuantitySlider", 1, 10, 1); });
    renderer.update();
    sink.take();
    EXPECT_TRUE(renderer.slide(slider->id(), 50));
    EXPECT_EQ(slider->value(), 10);
    renderer.update();
    sink.take();
    // The page's own element moved to 50 meanwhile; the model's 10 goes back over it.
    renderer.resync_input(slider->id());
    EXPECT_EQ(sink.take(), std::vector<std::string>{"number " + std::to_string(slider->id()) + " 2 10"});
}

// A closed popup has an element but its children have none, which saves building what may never be
// opened. Close's new caption therefore gives no edit at first and arrives when the popup opens
// and its inside is built.
TEST_F(DomMirror, AHiddenSubtreeIsBuiltTheFirstTimeItIsShownWithWhatChangedMeanwhile) {
    tree.run_event([&] { close->set_text("Back off slowly"); });
    renderer.update();
    EXPECT_TRUE(sink.take().empty()) << "nothing of a closed popup's inside is on the page yet";
    tree.run_event([&] { popup->popup_centered(); });
    renderer.update();
    const auto e = sink.take();
    // Flag 0 is the hidden state, so off means shown.
    EXPECT_NE(std::find(e.begin(), e.end(), "flag " + std::to_string(popup->id()) + " 0 off"), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "text " + std::to_string(close->id()) + " 0 Back off slowly"), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "place " + std::to_string(close->id()) + " in " + std::to_string(popup->id()) + " before 0"),
              e.end());
    tree.run_event([&] { popup->hide(); });
    tree.run_event([&] { close->set_text("Close"); });
    // One update covers both events before it and sends their edits in the order of the tree, the
    // popup before the button inside it.
    renderer.update();
    // The parentheses around the vector are needed: without them the macro would take the commas
    // inside the braces as separators between its arguments.
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"flag " + std::to_string(popup->id()) + " 0 on", text_edit(*close, "Close")}))
        << "once built, a hidden subtree is kept up to date";
}

TEST_F(DomMirror, ANewRootReplacesThePageWhole) {
    // Setting a new root replaces the old tree, so the old root's id is noted first.
    const uint64_t old_root = tree.root()->id();
    tree.run_event([&] { tree.set_root(std::make_unique<Control>("Splash")); });
    renderer.update();
    const auto e = sink.take();
    ASSERT_FALSE(e.empty());
    // The old page leaves by one remove at its root, and before anything of the new root is sent.
    EXPECT_EQ(e.front(), "remove " + std::to_string(old_root));
    EXPECT_EQ(renderer.element_count(), 1u);
}

}  // namespace

namespace {

// A disabled button's reason goes to the page before its disabled state, so that the page shows both at
// once; enabling clears it. A sparkline's series arrives as whole numbers, oldest first.
TEST_F(DomMirror, ADisabledButtonsReasonAndASparklinesSeriesReachThePage) {
    const std::string id = std::to_string(travel->id());
    tree.run_event([&] { travel->set_disabled(true, "Not enough cash"); });
    renderer.update();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"text " + id + " 6 Not enough cash", "flag " + id + " 1 on"}));
    // The button stays disabled, so flag 1 is not sent again; the reason alone is cleared.
    tree.run_event([&] { travel->set_disabled(true); });  // disabled again with no reason: none shown
    renderer.update();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"text " + id + " 6 "}));
    // Gives the button a reason again, so that enabling it below has one to clear.
    tree.run_event([&] { travel->set_disabled(true, "Stash full"); });
    renderer.update();
    sink.take();
    tree.run_event([&] { travel->set_disabled(false); });
    renderer.update();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"text " + id + " 6 ", "flag " + id + " 1 off"}));

    Sparkline* chart = nullptr;
    tree.run_event([&] { chart = &screen->add<Sparkline>("Chart"); });
    renderer.update();
    const auto built = sink.take();
    EXPECT_EQ(built.front(), "create " + std::to_string(chart->id()) + " " + std::to_string(int(ElementKind::Sparkline)));
    // The last value does not fit in 32 bits, so the test would fail if the series were narrowed
    // on its way into the text.
    tree.run_event([&] { chart->set_values({45, 120, -3, 9000000000}); });
    renderer.update();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"text " + std::to_string(chart->id()) + " 7 45 120 -3 9000000000"}));
    tree.run_event([&] { chart->set_values({45, 120, -3, 9000000000}); });
    renderer.update();
    EXPECT_TRUE(sink.take().empty()) << "the same series again is no edit";
}

}  // namespace

// A text or picture can be given as a function that is called when the value is first read. `made`
// counts those calls, so the test sees when a value is put together and how often.
TEST_F(DomMirror, ATextOrPictureMadeWhenReadReachesThePageOnceWithItsLastValue) {
    int made = 0;
    tree.run_event([&] {
        day->set_text_from([&] { return "made " + std::to_string(++made); });
        day->set_text_from([&] { return "last " + std::to_string(++made); });  // replaces the first, never made
    });
    EXPECT_EQ(made, 0) << "nothing is put together before something reads it";
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{text_edit(*day, "last 1")});
    // Reading the text after the update gives the value already made: the counter stays at 1.
    EXPECT_EQ(day->text(), "last 1");
    EXPECT_EQ(made, 1);
    // A number with its formatter is another way to give a text, and the page gets the formatted
    // result.
    tree.run_event([&] { day->set_number(7, [](int64_t v) { return std::to_string(v) + " days"; }); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{text_edit(*day, "7 days")});
    // The function is replaced by a plain text in the next event, before any update, so the page
    // gets "8" and nothing from the function.
    tree.run_event([&] { day->set_text_from([] { return std::string("7 days"); }); });
    tree.run_event([&] { day->set_text("8"); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{text_edit(*day, "8")});

    TextureRect* picture = nullptr;
    tree.run_event([&] { picture = &screen->add<TextureRect>("Picture"); });
    renderer.update();
    sink.take();
    // The counter went to 1 with the label above, so this picture's first and only reading gives
    // "data:2".
    tree.run_event([&] { picture->set_texture_source([&] { return "data:" + std::to_string(++made); }); });
    renderer.update();
    const std::string texture = "text " + std::to_string(picture->id()) + " " + std::to_string(int(render::dom::Text::Texture)) + " ";
    EXPECT_EQ(sink.take(), std::vector<std::string>{texture + "data:2"});
    // Setting a texture directly takes the place of the function, which is not called again: the
    // counter is still 2 at the end.
    tree.run_event([&] { picture->set_texture(""); });
    renderer.update();
    EXPECT_EQ(sink.take(), std::vector<std::string>{texture});
    EXPECT_EQ(made, 2);
}

namespace {

// The page as the edits make it: each element's name, path, caption, picture and children, with a copy
// made as the page makes it (the sources' parts, ids of their own, paths under the new top's).
struct PageModel : render::dom::DomSink {
    // What differs() compares for one element. `kids` is in page order, since a child in the wrong
    // place is a difference too.
    struct El {
        std::string name, path, caption, texture;
        uint64_t parent = 0;
        std::vector<uint64_t> kids;
    };
    // Element 0 is there from the start as the parent of whatever has not been placed yet, so
    // place() can look up an old parent even for a new element.
    std::unordered_map<uint64_t, El> els{{0, El{}}};
    // Counted from the start; the test sets them back to 0 before the update it measures.
    int creates = 0, copies = 0, texts = 0;
    void create(uint64_t id, ElementKind) override {
        els[id] = El{};
        ++creates;
    }
    void place(uint64_t id, uint64_t parent, uint64_t before) override {
        // The element leaves its old parent's list before its new place is looked up, so a move
        // within one parent does not leave it there twice: with children a, b, c, placing c before
        // a gives c, a, b.
        auto& old = els[els[id].parent].kids;
        old.erase(std::remove(old.begin(), old.end(), id), old.end());
        auto& kids = els[parent].kids;
        kids.insert(before ? std::find(kids.begin(), kids.end(), before) : kids.end(), id);
        els[id].parent = parent;
    }
    void remove(uint64_t id) override {
        auto& kids = els[els[id].parent].kids;
        // Taking the element out of its parent's list is enough, because differs() starts from the
        // tree's nodes and compares their lists of children.
        kids.erase(std::remove(kids.begin(), kids.end(), id), kids.end());
    }
    void rekey(uint64_t from, uint64_t to) override { els[to] = els[from]; }
    void copy(uint64_t from, const std::vector<std::pair<uint64_t, uint64_t>>& ids, std::string_view path) override {
        ++copies;
        // From each source id to the id of its copy, used below to turn parents and children over
        // to the new ids.
        std::unordered_map<uint64_t, uint64_t> to(ids.begin(), ids.end());
        // The length of the source top's path, which is cut off each part's path and replaced by
        // `path`. With a top at "Main/List/Row" it is 13, so the part at "Main/List/Row/Cover"
        // keeps "/Cover" behind the new top's path.
        const size_t base = els[from].path.size();
        for (const auto& [source, id] : ids) {
            El e = els[source];
            e.path = std::string(path) + e.path.substr(base);
            // The copy's top is not on the page yet and waits under 0 for a place() of its own;
            // the other parts hang under the copies of their parents.
            e.parent = id == to[from] ? 0 : to[e.parent];
            for (auto& k : e.kids) k = to.count(k) ? to[k] : 0;
            els[id] = e;
        }
    }
    void set_text(uint64_t id, render::dom::Text what, std::string_view v) override {
        // Counts every text edit, also of the kinds not stored below, so an edit that was not
        // needed shows up in the total.
        ++texts;
        El& e = els[id];
        if (what == render::dom::Text::Name) e.name = v;
        if (what == render::dom::Text::Path) e.path = v;
        if (what == render::dom::Text::Caption) e.caption = v;
        if (what == render::dom::Text::Texture) e.texture = v;
    }
    void set_flag(uint64_t, render::dom::Flag, bool) override {}
    void set_number(uint64_t, render::dom::Number, double) override {}
    void set_spans(uint64_t, const std::vector<TextSpan>&) override {}
    void set_style(uint64_t, const Style&) override {}
    void set_tabs(uint64_t, const std::vector<std::string>&, int) override {}

    // Where the page and the tree part ways under `node`, or "".
    std::string differs(const Node& node) {
        // Asked with count() first, because els[] would add an empty element for a missing id and
        // hide the real difference.
        if (!els.count(node.id())) return node_path(node) + ": no element";
        const El& e = els[node.id()];
        // Starts from what the page shows, so a node that is no label or button has no caption to
        // disagree with. Labels and buttons replace it with the tree's text; the texture below
        // works the same way.
        std::string caption = e.caption;
        if (auto* l = dynamic_cast<const Label*>(&node)) caption = l->text();
        if (auto* b = dynamic_cast<const Button*>(&node)) caption = b->text();
        std::string texture = e.texture;
        if (auto* t = dynamic_cast<const TextureRect*>(&node)) texture = t->texture();
        if (e.name != node.name() || e.path != node_path(node) || e.caption != caption || e.texture != texture)
            return node_path(node) + ": shows " + e.name + " " + e.path + " '" + e.caption + "' " + e.texture;
        auto* c = dynamic_cast<const Control*>(&node);
        if (c && !c->visible()) return "";  // its children come when it is first shown
        // The tree's children in order, so a missing, extra or misplaced child makes the lists
        // unequal.
        std::vector<uint64_t> want;
        for (const auto& k : node.children()) want.push_back(k->id());
        if (want != e.kids) return node_path(node) + ": other children";
        // Goes down depth first and stops at the first difference, which names the node to look
        // at.
        for (const auto& k : node.children())
            if (std::string d = differs(*k); !d.empty()) return d;
        return "";
    }
};

// Rows of one make, whether they come with their list or into a list already on the page: the first
// is built, the others are copies of the one built before them with only what differs sent, and the page
// ends as the tree is. A row of another make (a field in it) is built anew.
TEST(DomMirrorCopies, RowsOfOneMakeAreCopiesOfTheRowBeforeWithOnlyWhatDiffers) {
    // With the list already on the page its rows are added to an existing element; otherwise the
    // list and its rows arrive in one update. Both must lead to copies.
    for (const bool list_first : {false, true}) {
        SCOPED_TRACE(list_first ? "rows into a list on the page" : "rows with their list");
        StillClock clock;
        SceneTree tree(clock);
        PageModel page;
        DomRenderer renderer(tree, page);
        auto root = std::make_unique<Control>("Main");
        VBoxContainer* list = nullptr;
        if (list_first) list = &root->add<VBoxContainer>("List");
        Control* main = root.get();
        tree.set_root(std::move(root));
        renderer.update();
        std::vector<Button*> covers;
        // Seven elements: Row, Cover, Line, the name label, Icon, Score and the hidden Strip.
        // `inner_name` changes the name of one part without changing what the row is made of.
        auto row = [&](const std::string& who, const std::string& inner_name) {
            auto& r = list->add<HBoxContainer>("Row");
            auto& cover = r.add<Button>("Cover");
            auto& line = cover.add<HBoxContainer>("Line");
            line.add<Label>(inner_name, who);
            line.add<TextureRect>("Icon").set_texture("ProfilePictures/" + who + ".png");
            line.add<Label>("Score", "0");
            r.add<HBoxContainer>("Strip").hide();
            covers.push_back(&cover);
        };
        tree.run_event([&] {
            if (!list) list = &main->add<VBoxContainer>("List");
            // The rows come as Ann, Bob, Cy, Di, Eve, a row with a field, Fay. Ann's is built and
            // the next four are copied, each from the row before it. Fay's follows a row of
            // another make, so it is built again.
            for (const char* who : {"Ann", "Bob", "Cy", "Di"}) row(who, "Name");
            row("Eve", "Nickname");  // one part named otherwise: its name and path follow
            list->add<HBoxContainer>("Row").add<LineEdit>("Note");
            row("Fay", "Name");
        });
        // Leaves out what the first update sent for Main and, in the second round, for the list.
        page.creates = page.copies = page.texts = 0;
        renderer.update();
        EXPECT_EQ(page.differs(*tree.root()), "");
        // Built: the first row of each run (7 elements; the field's row 2) and the list when it came
        // with its rows; the other four rows of the first make are copies.
        const int list_built = list_first ? 0 : 1;
        EXPECT_EQ(page.creates, 7 + 2 + 7 + list_built);
        // The copies are Bob, Cy, Di and Eve. The text edits checked next come to 34 for the two
        // built rows, 4 for the row with the field, 8 for the copies' names and pictures and 2 for
        // Eve's renamed label: 48, or 50 when the list is built too.
        EXPECT_EQ(page.copies, 4);
        // A built element gets its name and path, a label or picture its value (17 a row); a copy only
        // its name's and picture's changes, the part named otherwise than its source its name and path.
        EXPECT_EQ(page.texts, (7 * 2 + 3) * 2 + 2 * 2 + 4 * 2 + 2 + list_built * 2);
        for (Button* cover : covers) EXPECT_TRUE(renderer.tap(cover->id())) << "input reaches every copied row";

        // Later changes reach a copy's parts as any other element's.
        tree.run_event([&] {
            // covers[2] belongs to Cy, whose row is a copy; the two steps down lead through Line
            // to the name label.
            static_cast<Label*>(covers[2]->child(0)->child(0))->set_text("Cyd");
            // Rows that share a name have paths that depend on their place, so moving Ann's row
            // down the list changes the paths of the rows it passes and of the parts inside them.
            // differs() compares them all.
            list->move_child(*list->child(0), 3);
        });
        renderer.update();
        EXPECT_EQ(page.differs(*tree.root()), "");
    }
}

}  // namespace
