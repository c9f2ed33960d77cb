/*
 * Checks the life of scene objects and components from creation to destruction: which hooks run,
 * in what order, and what stays reachable afterwards. The tests build objects in the current
 * engine, attach components that write "tag:hook" entries to a journal, drive frames by hand, then
 * compare the whole journal, so a missing, extra or misplaced hook fails alike. Reading the
 * journal through take() also empties it, so each comparison covers what happened since the last
 * one. Other tests swap in small local components that destroy, add or throw inside a hook, to
 * show that the engine's own loops survive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut::test {
namespace {

using sceneObjectModel = EngineTest;

// Create and enable run inside addComponent, one component at a time, while start waits for a
// frame. Within a frame the hooks are grouped by kind, not by component: both starts, then both
// physics steps, and so on.
TEST_F(sceneObjectModel, CreateRunsCreateThenEnablePerComponentAndStartBeforeFirstHooks) {
    SceneObject& o = SceneObject::create("Box");
    o.addComponent<Probe>(journal, "a");
    o.addComponent<Probe>(journal, "b");
    EXPECT_EQ(take(), (Journal{"a:create", "a:enable", "b:create", "b:enable"}));

    // A 0.02 s frame holds one physics step: starts come before it, late frames after all frames.
    engine.frame(0.02);
    EXPECT_EQ(take(), (Journal{"a:start", "b:start", "a:physics", "b:physics", "a:frame", "b:frame", "a:late",
                               "b:late"}));
    // A frame too short for a physics step still starts a new component before its first frame.
    o.addComponent<Probe>(journal, "c");
    // Drops c's create and enable entries, so the next comparison holds the frame alone.
    take();
    // The 0.02 s frame before was used up by its physics step, so only 0.005 s is pending here and
    // no physics entry may appear.
    engine.frame(0.005);
    EXPECT_EQ(take(), (Journal{"c:start", "a:frame", "b:frame", "c:frame", "a:late", "b:late", "c:late"}));
}

TEST_F(sceneObjectModel, ComponentAddedDuringAFrameStartsInTheNextOne) {
    SceneObject& o = SceneObject::create("Box");
    Probe& a = o.addComponent<Probe>(journal, "a");
    engine.frame(0.001);
    take();
    // The hook adds a component to the object whose frame hooks are being run. It then clears
    // itself, since otherwise the second frame would add another one.
    a.onFrameDo = [&](Probe& self) {
        self.object().addComponent<Probe>(journal, "late");
        self.onFrameDo = nullptr;
    };
    engine.frame(0.001);
    // Create and enable happen at once, in the middle of a's frame hook. The newcomer has not
    // started, so it gets neither a frame nor a late frame this time, although the late pass had
    // not begun when it was added.
    EXPECT_EQ(take(), (Journal{"a:frame", "late:create", "late:enable", "a:late"}));
    engine.frame(0.001);
    EXPECT_EQ(take(), (Journal{"late:start", "a:frame", "late:frame", "a:late", "late:late"}));
}

// Adding to an inactive object holds back even the create hook. The frames run meanwhile leave no
// trace, and the first activation then catches up with create and enable, with start left to the
// next frame.
TEST_F(sceneObjectModel, InactiveObjectGetsNoHooksAndCreatesOnFirstActivation) {
    SceneObject& o = SceneObject::create("Sleeper");
    o.setActive(false);
    Probe& p = o.addComponent<Probe>(journal, "p");
    frames(3, 0.001);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(p.isActiveAndEnabled());

    o.setActive(true);
    EXPECT_EQ(take(), (Journal{"p:create", "p:enable"}));
    engine.frame(0.001);
    EXPECT_EQ(take(), (Journal{"p:start", "p:frame", "p:late"}));

    // Created once only, started once only.
    o.setActive(false);
    o.setActive(true);
    engine.frame(0.001);
    // The second activation repeats enable only. A create or start entry here would mean the
    // engine forgot that these run once in a component's life.
    EXPECT_EQ(take(), (Journal{"p:disable", "p:enable", "p:frame", "p:late"}));
}

TEST_F(sceneObjectModel, ChildCreatedUnderInactiveParentWaitsForActivation) {
    SceneObject& parent = SceneObject::create("Parent");
    parent.setActive(false);
    SceneObject& child = SceneObject::create("Child", &parent.transform());
    child.addComponent<Probe>(journal, "c");
    // The child's own flag stays on, and only the combined state is off. That difference lets the
    // parent's activation wake the child without anyone touching it.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(take().empty());
    parent.setActive(true);
    EXPECT_EQ(take(), (Journal{"c:create", "c:enable"}));
}

TEST_F(sceneObjectModel, SetActivePropagatesToChildren) {
    struct Case {
        const char* what;
        bool childSelf;  // the middle object's own flag
        Journal off, on;
    };
    // With the middle object off, c and g were already disabled during the set-up, so switching p
    // off and on again concerns p alone. With it on, the change runs from parent to child in both
    // directions.
    const Case cases[] = {
        {"all active", true, {"p:disable", "c:disable", "g:disable"}, {"p:enable", "c:enable", "g:enable"}},
        {"middle off", false, {"p:disable"}, {"p:enable"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Declared before the engine so that it outlives it: tearing the engine down can still run
        // hooks that write here.
        Journal j;
        // The newest engine becomes the current one, so the objects created below land in this one
        // and not in the fixture's, and the cases share no state.
        Engine e;
        SceneObject& p = SceneObject::create("P");
        SceneObject& c = SceneObject::create("C", &p.transform());
        SceneObject& g = SceneObject::create("G", &c.transform());
        p.addComponent<Probe>(j, "p");
        c.addComponent<Probe>(j, "c");
        g.addComponent<Probe>(j, "g");
        c.setActive(k.childSelf);
        // Discards the set-up entries, including the disables that c and g record when the middle
        // object is switched off.
        j.clear();

        p.setActive(false);
        EXPECT_EQ(j, k.off);
        EXPECT_FALSE(g.activeInHierarchy());
        EXPECT_EQ(c.activeSelf(), k.childSelf);
        j.clear();
        p.setActive(true);
        EXPECT_EQ(j, k.on);
        // Switching p on again reaches g only if c, which lies between them, has its own flag set.
        EXPECT_EQ(g.activeInHierarchy(), k.childSelf);
        j.clear();
    }
}

// Moving an object under an inactive parent changes its combined state just as setActive does, so
// the hooks fire from setParent itself. It is a disable and no destroy: moving back to the root
// level brings a plain enable, with no second create.
TEST_F(sceneObjectModel, ReparentingUnderInactiveParentDisables) {
    SceneObject& off = SceneObject::create("Off");
    off.setActive(false);
    SceneObject& o = SceneObject::create("Mover");
    o.addComponent<Probe>(journal, "m");
    take();
    o.transform().setParent(&off.transform());
    EXPECT_EQ(take(), (Journal{"m:disable"}));
    o.transform().setParent(nullptr);
    EXPECT_EQ(take(), (Journal{"m:enable"}));
}

TEST_F(sceneObjectModel, DisabledComponentGetsNoFrameHooks) {
    SceneObject& o = SceneObject::create("Box");
    Probe& a = o.addComponent<Probe>(journal, "a");
    Probe& b = o.addComponent<Probe>(journal, "b");
    b.setEnabled(false);
    EXPECT_EQ(take(), (Journal{"a:create", "a:enable", "b:create", "b:enable", "b:disable"}));
    // Each 0.02 s frame holds one physics step, so all three counters would have moved had b been
    // called. They only count up, so a sum of zero means each is zero.
    frames(3, 0.02);
    EXPECT_EQ(b.frameCalls + b.physicsCalls + b.lateCalls, 0);
    EXPECT_EQ(a.frameCalls, 3);
    EXPECT_FALSE(b.isActiveAndEnabled());
    take();

    // Enabling later starts it before its first frame.
    b.setEnabled(true);
    // b was disabled before its first frame and so has never started. Its start comes now, ahead
    // of the whole frame pass, while a, which has started already, gets none.
    engine.frame(0.005);
    EXPECT_EQ(take(), (Journal{"b:enable", "b:start", "a:frame", "b:frame", "a:late", "b:late"}));
}

// Create depends on the object being active, enable on the component's own flag as well. A
// component switched off beforehand is therefore created on activation, but gets no enable, no
// start and no frame hooks.
TEST_F(sceneObjectModel, ComponentDisabledBeforeActivationIsCreatedButNotEnabled) {
    SceneObject& o = SceneObject::create("Box");
    o.setActive(false);
    Probe& p = o.addComponent<Probe>(journal, "p");
    p.setEnabled(false);
    o.setActive(true);
    EXPECT_EQ(take(), (Journal{"p:create"}));
    engine.frame(0.02);
    EXPECT_TRUE(take().empty());
}

TEST_F(sceneObjectModel, RefEmptiesWhenItsTargetIsDestroyed) {
    SceneObject& o = SceneObject::create("Target");
    Probe& p = o.addComponent<Probe>(journal, "p");
    SceneObject& other = SceneObject::create("Other");
    Probe& q = other.addComponent<Probe>(journal, "q");
    Ref<SceneObject> ro(o);
    Ref<Transform> rt(o.transform());
    Ref<Probe> rp(p);
    Ref<Component> rc(rp);  // converted refs share the lifetime
    Ref<Probe> rq(q);
    ASSERT_TRUE(ro && rt && rp && rc);
    EXPECT_EQ(rp->tag, "p");

    // Destroying a component empties the refs to it and removes it from its object, which itself
    // lives on and can still be asked.
    engine.destroyImmediate(q);
    EXPECT_FALSE(rq);
    EXPECT_TRUE(other.getComponent<Probe>() == nullptr);

    // Destroying the object ends its transform and components too, so one call empties the refs to
    // all of them, including the one converted to the base type.
    engine.destroyImmediate(o);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rt);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(ro == nullptr);
    EXPECT_TRUE(rp.get() == nullptr);
}

// A destroy asked for inside a frame hook only marks the object: the object and its child finish
// the frame. At the end every disable comes before the first destroy, parent before child.
TEST_F(sceneObjectModel, DestroyIsDeferredToTheFrameEndAndTakesChildren) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& kid = SceneObject::create("Kid", &root.transform());
    Probe& r = root.addComponent<Probe>(journal, "r");
    kid.addComponent<Probe>(journal, "k");
    Ref<SceneObject> rootRef(root), kidRef(kid);
    // This frame gets the starts out of the way, so the next comparison shows only the frame in
    // which the destroy is requested.
    engine.frame(0.005);
    take();

    r.onFrameDo = [&](Probe& self) {
        destroy(self.object());
        self.onFrameDo = nullptr;
    };
    engine.frame(0.005);
    // Still alive for the rest of the frame (late frames run), then disabled and destroyed.
    EXPECT_EQ(take(), (Journal{"r:frame", "k:frame", "r:late", "k:late", "r:disable", "k:disable",
                               "r:destroy", "k:destroy"}));
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(kidRef);
    EXPECT_EQ(engine.activeScene().objectCount(), 0u);
}

TEST_F(sceneObjectModel, DestroyTwiceAndDestroyedObjectsStayOutOfSearches) {
    SceneObject& o = SceneObject::create("Twice");
    o.addComponent<Probe>(journal, "t");
    take();
    destroy(o);
    // The second request must add nothing, so the journal below holds one disable and one destroy.
    destroy(o);
    EXPECT_EQ(engine.findObject("Twice"), &o);  // alive until the frame's end
    engine.frame(0.005);
    // The object was marked before it had ever started, yet it still gets its start and one full
    // frame, because the removal waits for the frame's end.
    EXPECT_EQ(take(), (Journal{"t:start", "t:frame", "t:late", "t:disable", "t:destroy"}));
    EXPECT_EQ(engine.findObject("Twice"), nullptr);
}

// Outside a frame nothing is put off: when the call returns, the hooks have run and both objects
// have left the scene. The order matches the deferred case, all disables first and then the
// destroys.
TEST_F(sceneObjectModel, DestroyImmediateRunsHooksAtOnce) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& kid = SceneObject::create("Kid", &root.transform());
    root.addComponent<Probe>(journal, "r");
    kid.addComponent<Probe>(journal, "k");
    SceneObject& keep = SceneObject::create("Keep");
    take();
    engine.destroyImmediate(root);
    EXPECT_EQ(take(), (Journal{"r:disable", "k:disable", "r:destroy", "k:destroy"}));
    ASSERT_EQ(engine.activeScene().objectCount(), 1u);
    EXPECT_EQ(engine.activeScene().objects()[0].get(), &keep);
    // Runs on after the removal, so that a leftover entry for the destroyed components in the
    // engine's hook lists would be called here.
    frames(2);
}

TEST_F(sceneObjectModel, DestroyingAChildDetachesItFromItsParent) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& a = SceneObject::create("A", &root.transform());
    SceneObject& b = SceneObject::create("B", &root.transform());
    // Only the child is destroyed, so the parent's child list has to be mended by the destruction,
    // and b moves up from index 1 to 0.
    destroy(a);
    engine.frame(kFrame);
    ASSERT_EQ(root.transform().childCount(), 1);
    EXPECT_EQ(root.transform().getChild(0), &b.transform());
}

// Destroyed objects leave the scene's list from anywhere in it; the rest keep their order, as
// roots and as children, and a large tree goes in one frame.
TEST_F(sceneObjectModel, DestroyingObjectsKeepsTheSceneInOrder) {
    std::vector<SceneObject*> roots;
    for (int i = 0; i < 200; ++i) roots.push_back(&SceneObject::create("R" + std::to_string(i)));
    SceneObject& wide = SceneObject::create("Wide");
    for (int i = 0; i < 5000; ++i) SceneObject::create("Leaf", &wide.transform());
    // Marks 0, 3, 6 up to 198, which is 67 of the 200 roots, so 133 remain. Together with the wide
    // tree the removals fall at the front, the middle and the end of the list.
    for (int i = 0; i < 200; i += 3) destroy(*roots[static_cast<size_t>(i)]);
    destroy(wide);
    engine.frame(kFrame);
    const std::vector<SceneObject*> left = engine.activeScene().rootObjects();
    ASSERT_EQ(left.size(), 133u);
    EXPECT_EQ(engine.activeScene().objectCount(), 133u);
    // r walks the original roots and i the survivors. i advances only for an r that is not a
    // multiple of 3, so the two stay in step only if the order was kept.
    for (size_t i = 0, r = 0; r < 200; ++r) {
        if (r % 3) {
            EXPECT_EQ(left[i++], roots[r]);
        }
    }
    // R0 is gone, so R1 is now first. Before R5 remain R1, R2 and R4, which gives it index 3.
    EXPECT_EQ(roots[1]->transform().siblingIndex(), 0);
    EXPECT_EQ(roots[5]->transform().siblingIndex(), 3);
    // 199 is not a multiple of 3, so R199 survives. It ends the list because everything created
    // after it, the wide object and its leaves, has been removed.
    EXPECT_EQ(engine.activeScene().objects().back().get(), roots[199]);
}

TEST_F(sceneObjectModel, DeferredComponentDestroyKeepsTheObject) {
    SceneObject& o = SceneObject::create("Box");
    Probe& a = o.addComponent<Probe>(journal, "a");
    o.addComponent<Probe>(journal, "b");
    engine.frame(0.005);
    take();
    Ref<Probe> ra(a);
    destroy(a);
    // The ref still holds after the request, since the component lives until the end of the next
    // frame.
    EXPECT_TRUE(ra);
    engine.frame(0.005);
    EXPECT_EQ(take(), (Journal{"a:frame", "b:frame", "a:late", "b:late", "a:disable", "a:destroy"}));
    EXPECT_FALSE(ra);
    // Only b is left. The transform is not counted among the components.
    EXPECT_EQ(o.components().size(), 1u);
}

// Destroying from inside destroy hooks must neither recurse nor touch freed objects.
TEST_F(sceneObjectModel, DestroyFromInsideDestroyHooks) {
    struct SelfDestroyer : Component {
        // Asks for the destruction of the very object being destroyed. The nested call has to
        // return without starting over, or the hook would call itself without end.
        void onDestroy() override { Engine::current().destroyImmediate(object()); }
    };
    struct SiblingKiller : Component {
        Ref<SceneObject> victim;
        // Runs while root's whole tree is being taken down, and destroys a sibling that is part of
        // the same removal.
        void onDisable() override {
            if (victim) Engine::current().destroyImmediate(*victim);
        }
    };
    SceneObject& a = SceneObject::create("A");
    a.addComponent<SelfDestroyer>();
    engine.destroyImmediate(a);

    SceneObject& root = SceneObject::create("Root");
    SceneObject& k1 = SceneObject::create("K1", &root.transform());
    SceneObject& k2 = SceneObject::create("K2", &root.transform());
    k2.addComponent<Probe>(journal, "k2");
    k1.addComponent<SiblingKiller>().victim = k2;
    take();
    engine.destroyImmediate(root);
    // Two requests cover k2, one from root and one from its sibling, yet each of its hooks runs
    // once.
    EXPECT_EQ(take(), (Journal{"k2:disable", "k2:destroy"}));
    EXPECT_EQ(engine.activeScene().objectCount(), 0u);
    frames(2);
}

// Both components wait for their start in the same frame, and a's comes first because it was added
// first. By the time b's turn comes it is gone. It had been enabled, so it still gets disable and
// destroy, but no start.
TEST_F(sceneObjectModel, ComponentDestroyedByAnotherOnStartNeverStarts) {
    struct Killer : Component {
        Ref<SceneObject> victim;
        void onStart() override {
            if (victim) Engine::current().destroyImmediate(*victim);
        }
    };
    SceneObject& a = SceneObject::create("A");
    SceneObject& b = SceneObject::create("B");
    a.addComponent<Killer>().victim = b;
    b.addComponent<Probe>(journal, "b");
    take();
    engine.frame(kFrame);
    EXPECT_EQ(take(), (Journal{"b:disable", "b:destroy"}));
}

// Destroyed while waiting for their first frame (from outside, or by a start that runs before
// theirs, or by a start after being added during the batch): exactly these never start.
TEST_F(sceneObjectModel, OnlyTheComponentsStillThereStart) {
    struct Killer : Component {
        std::vector<Ref<SceneObject>> victims;
        Journal* j = nullptr;
        // Grows and shrinks the set of waiting components while the engine is working through it:
        // two are added, the victims are removed, and then one of the two just added.
        void onStart() override {
            SceneObject& late = SceneObject::create("Late");
            late.addComponent<Probe>(*j, "late");
            SceneObject& lateKept = SceneObject::create("LateKept");
            lateKept.addComponent<Probe>(*j, "lateKept");
            for (auto& v : victims)
                if (v) Engine::current().destroyImmediate(*v);
            Engine::current().destroyImmediate(late);
        }
    };
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 8; ++i) {
        objects.push_back(&SceneObject::create("P" + std::to_string(i)));
        objects.back()->addComponent<Probe>(journal, "p" + std::to_string(i));
    }
    SceneObject& k = SceneObject::create("K");
    Killer& killer = k.addComponent<Killer>();
    killer.j = &journal;
    SceneObject& after = SceneObject::create("After");
    after.addComponent<Probe>(journal, "after");
    // P5 was added before the killer, so it has already started when it is destroyed and keeps its
    // start entry. After comes later and never gets one.
    killer.victims = {Ref<SceneObject>(objects[5]), Ref<SceneObject>(&after)};
    // Takes out the first, one in the middle and the last of the eight probes before any frame has
    // run, so gaps at these places must not shift or skip the others.
    engine.destroyImmediate(*objects[0]);
    engine.destroyImmediate(*objects[3]);
    engine.destroyImmediate(*objects[7]);
    take();
    engine.frame(kFrame);
    // A second frame, so that the component created during the first frame's starts has its turn
    // in either case.
    engine.frame(kFrame);
    Journal started;
    // Keeps the entries that end in ":start", which has six characters. The size test comes first
    // because e.size() - 6 would wrap round for a shorter entry.
    for (const std::string& e : take())
        if (e.size() > 6 && e.compare(e.size() - 6, 6, ":start") == 0) started.push_back(e);
    EXPECT_EQ(started,
              (Journal{"p1:start", "p2:start", "p4:start", "p5:start", "p6:start", "lateKept:start"}));
}

TEST_F(sceneObjectModel, ComponentsAddedInHooksDuringActivationAreSafe) {
    struct Spawner : Component {
        Journal* j = nullptr;
        void onEnable() override {
            // The guard keeps it to one probe, however often the object is enabled. The new
            // component joins the object's list while activation is still going through it.
            if (!object().getComponent<Probe>()) object().addComponent<Probe>(*j, "spawned");
        }
        // Adds a component to an object that is on its way out. It is a plain one without hooks of
        // its own, so it leaves no journal entry.
        void onDisable() override {
            if (!object().getComponents<Probe>().empty()) object().addComponent<Component>();
        }
    };
    SceneObject& o = SceneObject::create("Box");
    // The object is switched off first so that j can be set in time. On an active object
    // addComponent would run onEnable before it returned, with j still null.
    o.setActive(false);
    o.addComponent<Spawner>().j = &journal;
    o.setActive(true);
    EXPECT_EQ(take(), (Journal{"spawned:create", "spawned:enable"}));
    engine.destroyImmediate(o);
    EXPECT_EQ(take(), (Journal{"spawned:disable", "spawned:destroy"}));
}

// A component whose chosen hook throws; the frame must go on for everyone else.
class Thrower : public Component {
public:
    explicit Thrower(std::string h) : hook(std::move(h)) {}
    std::string hook;
    int frames = 0;
    const char* typeName() const override { return "Thrower"; }
    void onCreate() override { maybe("onCreate"); }
    void onEnable() override { maybe("onEnable"); }
    void onStart() override { maybe("onStart"); }
    void onFrame() override {
        ++frames;
        maybe("onFrame");
    }
    void onPhysicsStep() override { maybe("onPhysicsStep"); }
    void onLateFrame() override { maybe("onLateFrame"); }
    void onDisable() override { maybe("onDisable"); }
    void onDestroy() override { maybe("onDestroy"); }

private:
    // Throws only from the hook named at construction, so one class covers every case. The message
    // carries a fixed phrase that the test looks for in the log.
    void maybe(const char* h) {
        if (hook == h) throw std::runtime_error("boom in " + hook);
    }
};

TEST_F(sceneObjectModel, ThrowingHookIsLoggedWithTheObjectNameAndTheFrameGoesOn) {
    for (const char* hook : {"onCreate", "onEnable", "onStart", "onFrame", "onPhysicsStep", "onLateFrame",
                             "onDisable", "onDestroy"}) {
        SCOPED_TRACE(hook);
        Journal j;
        // Declared before the engine, so it listens for the engine's whole life and hears errors
        // from the first hook on.
        LogCatcher caught;
        Engine e;
        SceneObject& bad = SceneObject::create(std::string("Bad_") + hook);
        bad.addComponent<Thrower>(hook);
        SceneObject& good = SceneObject::create("Good");
        // With recording off, the probe counts its calls and leaves the frame entries out of the
        // journal.
        Probe& p = good.addComponent<Probe>(j, "g", false);
        // Three frames of 0.02 s hold one physics step each, so the healthy probe must reach 3 in
        // all three counters, whichever hook of its neighbour throws.
        for (int i = 0; i < 3; ++i) e.frame(0.02);
        e.destroyImmediate(bad);
        EXPECT_EQ(p.frameCalls, 3);
        EXPECT_EQ(p.physicsCalls, 3);
        EXPECT_EQ(p.lateCalls, 3);
        // The per-frame hooks throw on each of the three frames, so the engine must keep calling a
        // component that has thrown. The others run once here, onDisable and onDestroy through the
        // destroyImmediate above.
        size_t expected = std::string(hook) == "onFrame" || std::string(hook) == "onPhysicsStep" ||
                                  std::string(hook) == "onLateFrame"
                              ? 3
                              : 1;
        // An error line counts only if it holds the object's name, the hook's name and the
        // exception's text together.
        EXPECT_EQ(caught.errorsWith({std::string("Bad_") + hook, hook, "boom in"}), expected)
            << caught.dump();
    }
}

TEST_F(sceneObjectModel, FindObjectAndFindObjectOfTypeSeeActiveObjectsOnly) {
    SceneObject& off = SceneObject::create("Hidden");
    Probe& hiddenProbe = off.addComponent<Probe>(journal, "h");
    off.setActive(false);
    SceneObject& parentOff = SceneObject::create("ParentOff");
    SceneObject& kid = SceneObject::create("KidOfOff", &parentOff.transform());
    // The child's own flag stays on, but its parent hides it from the search. Switching the parent
    // on again below is enough to make it findable.
    parentOff.setActive(false);

    EXPECT_EQ(engine.findObject("Hidden"), nullptr);
    EXPECT_EQ(engine.findObject("KidOfOff"), nullptr);
    EXPECT_EQ(engine.findObjectOfType<Probe>(), nullptr);
    // Passing true lets inactive objects in. The calls without it find active ones only.
    EXPECT_EQ(engine.findObjectOfType<Probe>(true), &hiddenProbe);

    SceneObject& on = SceneObject::create("Shown");
    Probe& shownProbe = on.addComponent<Probe>(journal, "s");
    EXPECT_EQ(engine.findObject("Shown"), &on);
    EXPECT_EQ(engine.findObjectOfType<Probe>(), &shownProbe);
    EXPECT_EQ(engine.findObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(engine.findObjectsOfType<Probe>(true).size(), 2u);
    parentOff.setActive(true);
    EXPECT_EQ(engine.findObject("KidOfOff"), &kid);
}

TEST_F(sceneObjectModel, GetComponentsInChildrenSkipInactiveUnlessAsked) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& a = SceneObject::create("A", &root.transform());
    SceneObject& b = SceneObject::create("B", &a.transform());
    Probe& pa = a.addComponent<Probe>(journal, "a");
    Probe& pb = b.addComponent<Probe>(journal, "b");
    EXPECT_EQ(root.getComponentInChildren<Probe>(), &pa);
    // The upward search begins at the object itself, so b finds its own probe before a's.
    EXPECT_EQ(b.getComponentInParent<Probe>(), &pb);
    EXPECT_EQ(root.getComponentsInChildren<Probe>().size(), 2u);
    // Switching a off hides b's probe as well, because b lies below it.
    a.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Probe>(true), &pa);
    EXPECT_EQ(root.getComponentsInChildren<Probe>(true).size(), 2u);
}

TEST_F(sceneObjectModel, TheNewestLiveEngineIsCurrent) {
    EXPECT_EQ(&Engine::current(), &engine);
    auto a = std::make_unique<Engine>();
    auto b = std::make_unique<Engine>();
    EXPECT_EQ(&Engine::current(), b.get());
    // Destroys the older of the two engines while the newer lives. The current engine must not
    // change, and the dead one must not come back when b goes too.
    a.reset();  // out of order
    EXPECT_EQ(&Engine::current(), b.get());
    b.reset();
    EXPECT_EQ(&Engine::current(), &engine);
    // New objects go to the engine that is current at the time, here the fixture's again.
    EXPECT_EQ(SceneObject::create("Here").scene(), &engine.activeScene());
}

TEST_F(sceneObjectModel, SurvivorsLiveInTheSurvivorSceneAndAreFound) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& keeper = SceneObject::create("Keeper", &root.transform());
    keeper.transform().setLocalPosition({1, 2, 3});
    root.transform().setLocalPosition({10, 0, 0});
    // Marking the object takes it out of its parent and into the survivor scene, but its place in
    // the world stays: local (1, 2, 3) under a root at (10, 0, 0) becomes (11, 2, 3).
    keeper.markSurviveLoads();
    EXPECT_EQ(keeper.scene(), &engine.survivorScene());
    EXPECT_EQ(keeper.transform().parent(), nullptr);
    EXPECT_EQ(keeper.transform().position(), (Vector3{11, 2, 3}));
    // The search by name covers the survivor scene as well as the active one.
    EXPECT_EQ(engine.findObject("Keeper"), &keeper);
    // A child made under a survivor belongs to the survivors too.
    SceneObject& kid = SceneObject::create("Kid", &keeper.transform());
    EXPECT_EQ(kid.scene(), &engine.survivorScene());
}

}  // namespace
}  // namespace rut::test
