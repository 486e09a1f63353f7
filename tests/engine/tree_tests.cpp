// The ordering rules everything else stands on: groups in tree order, the queue of calls after the
// event, signals and handles that go quiet when their ends are destroyed, timers in due order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/Timer.h"

using namespace engine;

namespace {

// Time moves only when a test sets t, so timers can be run without waiting.
struct TestClock : Clock {
    double t = 0;
    double now() const override { return t; }
};

// Stands apart from Node on purpose: call_group<Pinger> reaches the group members that also
// implement this interface and passes over plain nodes.
struct Pinger {
    virtual ~Pinger() = default;
    virtual void ping() = 0;
};

struct Log {
    std::vector<std::string> lines;
};

// Writes its name to a log it doesn't own. In the fixture the log is declared after the tree and
// so is destroyed before it, which means a Member must not write to the log from its destructor.
struct Member : Node, Pinger {
    Member(std::string name, Log& log) : Node(std::move(name)), log(log) {}
    void ping() override { log.lines.push_back(name()); }
    Log& log;
};

struct Fixture : ::testing::Test {
    // Declared before the tree, which is constructed from it and must not outlive it.
    TestClock clock;
    SceneTree tree{clock};
    Log log;
    Node* root = nullptr;
    void SetUp() override {
        auto r = std::make_unique<Node>("Root");
        // Taken before the move, because r is empty afterwards; the tree owns the node.
        root = r.get();
        tree.set_root(std::move(r));
    }
};

}  // namespace

TEST_F(Fixture, BroadcastQueuesOneCallPerMemberInTreeOrderAndSkipsMembersWithoutTheOperation) {
    auto& a = root->add<Member>("A", log);
    auto& b = a.add<Member>("B", log);
    auto& plain = root->add<Node>("Plain");
    auto& c = root->add<Member>("C", log);
    // Joining order differs from tree order on purpose.
    c.add_to_group("g");
    plain.add_to_group("g");
    b.add_to_group("g");
    a.add_to_group("g");
    tree.run_event([&] {
        tree.call_group<Pinger>("g", [](Pinger& p) { p.ping(); });
        EXPECT_TRUE(log.lines.empty()) << "a broadcast only queues";
    });
    // Tree order is depth first with the parent ahead of its children: B sits inside A, so it
    // comes before A's sibling C. Plain is in the group but has no ping(), so it leaves no entry.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(Fixture, BroadcastSnapshotsMembersPresentAtTheMomentOfTheCall) {
    auto& a = root->add<Member>("A", log);
    a.add_to_group("g");
    tree.run_event([&] {
        tree.call_group<Pinger>("g", [](Pinger& p) { p.ping(); });
        auto& late = root->add<Member>("Late", log);
        late.add_to_group("g");  // joined after the broadcast: not called
        // remove_child hands back ownership, and dropping the result destroys the node at once.
        // The call queued for it must then be skipped, not run on a dead node.
        root->remove_child(a);   // gone before its call runs: skipped
    });
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Fixture, GroupOrderFollowsMovesRemovalsAndLeavingTheGroup) {
    auto& list = root->add<Node>("List");
    auto& a = list.add<Member>("A", log);
    auto& b = list.add<Member>("B", log);
    auto& c = list.add<Member>("C", log);
    for (Node* n : {static_cast<Node*>(&a), static_cast<Node*>(&b), static_cast<Node*>(&c)}) n->add_to_group("g");
    auto names = [&] {
        std::vector<std::string> out;
        for (Node* n : tree.members("g")) out.push_back(n->name());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    list.move_child(c, 0);  // the inbox moves a new message to the top this way
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "B"}));
    // A leaves the group but stays in the list, whereas B below leaves the tree but keeps its
    // membership, which is why B comes back by itself.
    a.remove_from_group("g");
    auto detached = list.remove_child(b);
    EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
    list.add_child(std::move(detached));
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "B"})) << "a node rejoins its groups when it re-enters the tree";
    // A member deep inside a node that moves moves with it; members outside keep their order.
    auto& box = list.add<Node>("Box");
    box.add<Member>("D", log).add_to_group("g");
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "D"}));
    // The list was C, A, B, Box and becomes Box, C, A, B, so D now precedes C without having moved
    // inside its own parent.
    list.move_child(box, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"D", "C", "B"}));
    // The index is the position after the move, so 3 is the last place among four children.
    list.move_child(c, 3);  // Box, A, B, C
    EXPECT_EQ(names(), (std::vector<std::string>{"D", "B", "C"}));
}

TEST_F(Fixture, QueuedCallsRunFirstInFirstOutIncludingCallsQueuedWhileDraining) {
    std::vector<int> order;
    tree.run_event([&] {
        tree.call_deferred([&] {
            order.push_back(1);
            // Queued while the queue is being drained, it goes to the back, behind the call that
            // pushes 2. The same run_event still runs it, so nothing is pending afterwards.
            tree.call_deferred([&] { order.push_back(3); });
        });
        tree.call_deferred([&] { order.push_back(2); });
        order.push_back(0);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tree.pending_calls(), 0u);
}

TEST_F(Fixture, QueuedCallOnDestroyedTargetDoesNothing) {
    auto& a = root->add<Node>("A");
    bool ran = false;
    tree.run_event([&] {
        // Naming a target ties the call to that node's lifetime. The node is destroyed on the next
        // line, before the queue runs, so the lambda is dropped.
        tree.call_deferred(a, [&] { ran = true; });
        root->remove_child(a);
    });
    EXPECT_FALSE(ran);
}

TEST_F(Fixture, SignalsCarryArgumentsAndGoQuietWhenEitherEndIsDestroyed) {
    // Held by pointer so that the test can destroy the signal while it is emitting.
    auto emitter = std::make_unique<Signal<int, std::string>>();
    auto receiver = std::make_unique<Node>("R");
    std::vector<std::string> got;
    emitter->connect(*receiver, [&](int n, std::string s) { got.push_back(std::to_string(n) + s); });
    emitter->emit(1, "a");
    receiver.reset();
    emitter->emit(2, "b");
    EXPECT_EQ(got, (std::vector<std::string>{"1a"}));
    // The connection to the dead receiver is no longer counted, not just passed over.
    EXPECT_EQ(emitter->connection_count(), 0u);

    // A handler that destroys the emitter stops the emission there.
    int calls = 0;
    emitter->connect([&](int, std::string) {
        ++calls;
        // emit() is still running on the signal destroyed here, so it has to notice and return
        // without going back to its connections. The second handler would otherwise raise calls to
        // 2.
        emitter.reset();
    });
    emitter->connect([&](int, std::string) { ++calls; });
    emitter->emit(3, "c");
    EXPECT_EQ(calls, 1);
}

TEST_F(Fixture, SignalsCallEveryKindOfHandlerInOrderWithCapturesCopiedAtConnect) {
    // Small trivially copied lambdas are kept as bytes, others in a std::function: both behave alike.
    struct Target {
        std::vector<std::string> got;
        void note(int i) { got.push_back("member" + std::to_string(i)); }
    } target;
    Signal<int> sig;
    auto receiver = std::make_unique<Node>("R");
    int index = 7;
    void (Target::*method)(int) = &Target::note;
    std::string word = "text";
    sig.connect(*receiver, [t = &target, index](int n) { t->got.push_back(std::to_string(index + n)); });
    // Connected without a receiver, like the std::function below, so both outlive receiver.reset()
    // and are the only ones to answer the second emit.
    sig.connect([t = &target, method](int n) { (t->*method)(n); });
    sig.connect(*receiver, [t = &target, word](int n) { t->got.push_back(word + std::to_string(n)); });
    sig.connect(std::function<void(int)>([t = &target](int n) { t->got.push_back("fn" + std::to_string(n)); }));
    // Changing the variables now must not reach the handlers: the first still adds 7 + 1 and logs
    // 8, and the third still writes text1.
    index = 100;
    word = "changed";
    sig.emit(1);
    receiver.reset();
    sig.emit(2);
    EXPECT_EQ(target.got, (std::vector<std::string>{"8", "member1", "text1", "fn1", "member2", "fn2"}));
}

TEST_F(Fixture, DisconnectDuringEmitSkipsTheLaterHandler) {
    Signal<> sig;
    int second = 0;
    uint64_t id2 = 0;
    // Captures id2 by reference because the second handler gets its id only on the next line.
    // Handlers run in the order they were connected, so this one removes the other before its
    // turn.
    sig.connect([&] { sig.disconnect(id2); });
    id2 = sig.connect([&] { ++second; });
    sig.emit();
    EXPECT_EQ(second, 0);
}

TEST_F(Fixture, WeakHandlesEmptyOnceTheNodeIsFreedAfterTheEvent) {
    auto& a = root->add<Node>("A");
    NodeRef<Node> ref(&a);
    tree.run_event([&] {
        a.queue_free();
        EXPECT_TRUE(ref) << "queue_free keeps the node until the event is over";
    });
    // The handle is tested after run_event returns, when the queued free has been carried out and
    // the node has also left its parent's list.
    EXPECT_FALSE(ref);
    EXPECT_EQ(root->child_count(), 0u);
}

TEST_F(Fixture, ReadyRunsChildrenBeforeParentsOnceWhenEnteringTheTree) {
    struct Recorder : Node {
        Recorder(std::string n, Log& l) : Node(std::move(n)), log(l) {}
        void _ready() override { log.lines.push_back(name()); }
        Log& log;
    };
    auto top = std::make_unique<Recorder>("Top", log);
    // Nothing is logged while the subtree is built, because Top isn't in the tree yet. The
    // add_child below brings in all four nodes together, and each logs once its own children have.
    top->add<Recorder>("First", log).add<Recorder>("Inner", log);
    top->add<Recorder>("Second", log);
    auto& top_ref = *top;
    root->add_child(std::move(top));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Inner", "First", "Second", "Top"}));
    // Its parent is already in the tree, so the new node is made ready at once, and the parent
    // isn't made ready again after it.
    top_ref.add<Recorder>("Added", log);
    EXPECT_EQ(log.lines.back(), "Added");
}

TEST_F(Fixture, TimersFireInDueOrderOneShotOnceRepeatingEveryPeriod) {
    // The last argument chooses one-shot: Rep fires every 3 seconds until stopped, Once a single
    // time.
    auto& rep = root->add<Timer>("Rep", 3.0, false);
    auto& once = root->add<Timer>("Once", 4.0, true);
    std::vector<std::string> fired;
    rep.timeout.connect([&] { fired.push_back("rep@" + std::to_string(int(clock.t))); });
    once.timeout.connect([&] { fired.push_back("once@" + std::to_string(int(clock.t))); });
    rep.start();
    once.start();
    // A timer made by the tree runs from its creation, so unlike the two nodes it needs no
    // start().
    auto wait = tree.create_timer(5.0);
    wait->timeout.connect([&] { fired.push_back("wait@" + std::to_string(int(clock.t))); });
    // Move the clock to each due time in turn, as the headless driver does.
    while (auto due = tree.next_timer_due()) {
        // Rep always has another due time, so the loop needs a limit. After 9 the next is 12,
        // which ends it.
        if (*due > 10) break;
        clock.t = *due;
        tree.run_due_timers();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"rep@3", "once@4", "wait@5", "rep@6", "rep@9"}));
    rep.stop();
    EXPECT_TRUE(rep.is_stopped());
    // Once and the created timer are finished after firing, so stopping Rep leaves nothing due.
    EXPECT_FALSE(tree.next_timer_due().has_value());
}

TEST_F(Fixture, PathsAreUniqueAndResolveAbsoluteOrAsChains) {
    auto& city = root->add<Node>("City");
    auto& list = city.add<Node>("List");
    list.add<Node>("Msg");
    auto& second = list.add<Node>("Msg");
    second.add<Node>("Title");
    // The index counts from zero among siblings of the same name, so the second Msg is [1].
    EXPECT_EQ(node_path(second), "Root/City/List/Msg[1]");
    EXPECT_EQ(resolve_path(*root, node_path(second)), &second);
    // The path leaves out List: a step may match a node at any depth below the one before, which
    // also lets Title alone be found from the root.
    EXPECT_EQ(resolve_path(*root, "City/Msg[1]/Title"), second.child(0));
    EXPECT_EQ(resolve_path(*root, "Title"), second.child(0));
    std::string error;
    EXPECT_EQ(resolve_path(*root, "City/Nope", &error), nullptr);
    // The error names the step that failed, so a mistyped path can be traced.
    EXPECT_NE(error.find("Nope"), std::string::npos);
    EXPECT_EQ(resolve_path(*root, "Msg[x]", &error), nullptr);
    EXPECT_EQ(resolve_path(*root, "", &error), nullptr);
}

// The k-th node named so below a node, found by walking the tree depth first: what the index must agree with.
void below(Node& from, std::vector<Node*>& out) {
    // Puts each node before its descendants, the same order in which resolve_path has to count.
    for (const auto& c : from.children()) {
        out.push_back(c.get());
        below(*c, out);
    }
}
// k drops only when a name matches, because the test on the name comes first. With k = 1 the first
// match is passed over and the second returned; too few matches give nullptr.
Node* walked(Node& from, std::string_view name, size_t k) {
    std::vector<Node*> all;
    below(from, all);
    for (Node* n : all)
        if (n->name() == name && k-- == 0) return n;
    return nullptr;
}

TEST_F(Fixture, PathsFoundByNameFollowNodesThatComeGoMoveAndAreRenamed) {
    // Names repeated at several depths, so that tree order and "[k]" decide.
    auto& a = root->add<Node>("A");
    auto& b = root->add<Node>("B");
    a.add<Node>("X").add<Node>("Y");
    a.add<Node>("Y");
    b.add<Node>("X").add<Node>("X");
    auto& y = b.add<Node>("Y");
    // Compares the lookup with a plain walk for 3 starting nodes, 5 names and 4 indexes, 60 paths
    // at each step. The root has three nodes named X and three named Y below it at first, so [3]
    // and every Z must find nothing.
    auto check = [&](const char* step) {
        for (Node* from : {root, &a, &b})
            for (std::string_view name : {"A", "B", "X", "Y", "Z"})
                for (size_t k = 0; k < 4; ++k) {
                    std::string path = std::string(name) + "[" + std::to_string(k) + "]";
                    // A path that starts with the node's own name is absolute.
                    Node* expected = name == from->name() && k == 0 ? from : walked(*from, name, k);
                    EXPECT_EQ(resolve_path(*from, path), expected) << step << ": " << path << " below " << from->name();
                }
    };
    check("built");
    // The node has to leave the entries for Y and appear under Z: from the root, Y[2] stops
    // resolving and Z[0] starts to.
    y.set_name("Z");
    check("renamed");
    b.move_child(y, 0);
    // Swaps A's children, so Y now comes before X and the Y inside X. The two nodes named Y below
    // A trade places in the count.
    a.move_child(*a.child(1), 0);
    check("moved");
    // Takes out X with the Y inside it. Both stay alive in gone, yet no path may reach them until
    // they are added back.
    auto gone = a.remove_child(*a.child(1));
    check("removed");
    a.add_child(std::move(gone));
    check("added back");
    // After the move, B holds Z and then X, so child(1) is the outer X and child(0) the one inside
    // it.
    EXPECT_EQ(resolve_path(*root, "B/X/X"), b.child(1)->child(0));
}

TEST_F(Fixture, ReplacingTheRootFromAHandlerKeepsTheOldTreeAliveUntilTheEventEnds) {
    auto& old_child = root->add<Node>("Old");
    // Watches a child and not the root, to show that the whole old tree goes with it.
    NodeRef<Node> old_ref(&old_child);
    // Takes a function that builds the new root, so the handler that asks for the change doesn't
    // have to build it itself.
    tree.run_event([&] { tree.change_root_deferred([] { return std::make_unique<Node>("NewRoot"); }); });
    EXPECT_EQ(tree.root()->name(), "NewRoot");
    EXPECT_FALSE(old_ref);
}
