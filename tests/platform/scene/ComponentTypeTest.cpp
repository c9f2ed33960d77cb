// Component look-ups by type and the hooks each type is called for: whatever way a component is
// made, it hears every hook its type overrides and is found as each of its types.
#include <gtest/gtest.h>

#include <memory>

#include "SceneFixture.h"

namespace rut::test {
namespace {

struct Counts {
    int frames = 0, physics = 0, late = 0;
};

class FrameOnly : public Component {
public:
    explicit FrameOnly(Counts* c = nullptr) : counts(c) {}
    Counts* counts;
    void onFrame() override { ++counts->frames; }
};

// Inherits its parent's frame hook and adds one of its own.
class FrameAndLate : public FrameOnly {
public:
    using FrameOnly::FrameOnly;
    void onLateFrame() override { ++counts->late; }
};

// Keeps its override out of sight.
class HiddenPhysics : public Component {
public:
    explicit HiddenPhysics(Counts* c = nullptr) : counts(c) {}
    Counts* counts;

private:
    void onPhysicsStep() override { ++counts->physics; }
};

class Quiet : public Component {};

// An interface beside Component.
class Tagged {
public:
    virtual ~Tagged() = default;
    virtual int tag() const = 0;
};
class TaggedQuiet : public Quiet, public Tagged {
public:
    int tag() const override { return 7; }
};

using componentTypes = EngineTest;

TEST_F(componentTypes, KnowWhichHooksTheirTypeOverrides) {
    struct Case {
        const char* name;
        std::function<Component&(SceneObject&)> add;
        uint32_t handled, notHandled;
    };
    Counts n;
    const Case cases[] = {
        {"frame only", [&](SceneObject& o) -> Component& { return o.addComponent<FrameOnly>(&n); },
         detail::kFrameHook, detail::kLateFrameHook | detail::kPhysicsStepHook | detail::kTriggerEnterHook},
        {"inherited and own", [&](SceneObject& o) -> Component& { return o.addComponent<FrameAndLate>(&n); },
         detail::kFrameHook | detail::kLateFrameHook, detail::kPhysicsStepHook | detail::kContactStayHook},
        {"private override", [&](SceneObject& o) -> Component& { return o.addComponent<HiddenPhysics>(&n); },
         detail::kPhysicsStepHook, detail::kFrameHook},
        {"none", [](SceneObject& o) -> Component& { return o.addComponent<Quiet>(); }, 0, detail::kAllHooks},
        // Made as a plain Component pointer by someone else: nothing may be skipped.
        {"made elsewhere",
         [&](SceneObject& o) -> Component& {
             std::unique_ptr<Component> c = std::make_unique<TaggedQuiet>();
             return o.addComponent(std::move(c));
         },
         detail::kAllHooks, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Component& comp = c.add(SceneObject::create(c.name));
        for (uint32_t bit = 1; bit <= detail::kAllHooks; bit <<= 1) {
            if (c.handled & bit) {
                EXPECT_TRUE(comp.handles(bit)) << "hook bit " << bit;
            }
            if (c.notHandled & bit) {
                EXPECT_FALSE(comp.handles(bit)) << "hook bit " << bit;
            }
        }
    }
}

TEST_F(componentTypes, EveryOverriddenHookRunsWhicheverWayTheComponentWasMade) {
    Counts a, b, c, d;
    SceneObject& o = SceneObject::create("O");
    o.addComponent<FrameOnly>(&a);
    o.addComponent<FrameAndLate>(&b);
    o.addComponent<HiddenPhysics>(&c);
    std::unique_ptr<Component> made = std::make_unique<FrameAndLate>(&d);
    o.addComponent(std::move(made));
    // 0.1 s at 60 fps: six frames, five physics steps of 0.02 s.
    frames(6);
    EXPECT_EQ(a.frames, 6);
    EXPECT_EQ(b.frames, 6);
    EXPECT_EQ(b.late, 6);
    EXPECT_EQ(c.physics, 5);
    EXPECT_EQ(d.frames, 6);
    EXPECT_EQ(d.late, 6);
}

TEST_F(componentTypes, HooksKeepTheOrderComponentsWereAddedIn) {
    Journal order;
    struct Named : Component {
        Named(Journal& j, std::string t) : journal(j), tag(std::move(t)) {}
        Journal& journal;
        std::string tag;
        void onFrame() override { journal.push_back(tag); }
    };
    SceneObject& first = SceneObject::create("First");
    first.addComponent<Named>(order, "a");
    SceneObject::create("Between").addComponent<Quiet>();
    SceneObject& second = SceneObject::create("Second");
    second.addComponent<Named>(order, "b");
    first.addComponent<Named>(order, "c");
    frames(1);
    EXPECT_EQ(order, (Journal{"a", "b", "c"}));
    // Destroying one leaves the others in their places.
    engine.destroyImmediate(second);
    first.addComponent<Named>(order, "d");
    order.clear();
    frames(1);
    EXPECT_EQ(order, (Journal{"a", "c", "d"}));
}

TEST_F(componentTypes, LookUpsFindEachTypeOfAComponent) {
    Counts n;
    SceneObject& o = SceneObject::create("O");
    FrameAndLate& derived = o.addComponent<FrameAndLate>(&n);
    std::unique_ptr<Component> made = std::make_unique<TaggedQuiet>();
    Component& tagged = o.addComponent(std::move(made));
    // Twice each: the second answer comes from what the first one learnt.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o.getComponent<FrameAndLate>(), &derived);
        EXPECT_EQ(o.getComponent<FrameOnly>(), &derived);
        EXPECT_EQ(o.getComponent<Quiet>(), &tagged);
        EXPECT_EQ(o.getComponent<TaggedQuiet>(), &tagged);
        ASSERT_NE(o.getComponent<Tagged>(), nullptr);
        EXPECT_EQ(o.getComponent<Tagged>()->tag(), 7);
        EXPECT_EQ(o.getComponent<HiddenPhysics>(), nullptr);
        EXPECT_EQ(o.getComponents<Component>().size(), 2u);
        EXPECT_EQ(o.getComponents<FrameOnly>().size(), 1u);
    }
    engine.destroyImmediate(derived);
    EXPECT_EQ(o.getComponent<FrameOnly>(), nullptr);
}

}  // namespace
}  // namespace rut::test
