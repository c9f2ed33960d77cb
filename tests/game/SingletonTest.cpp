/*
 * Exercises the singleton lookup in its three situations: no instance in the scene, several of
 * them, and an engine that has quit. Instance() searches the scene at the time of the call, so
 * each test arranges the objects first and then asks. Log lines are collected because the exact
 * messages are part of what is checked.
 */
#include <gtest/gtest.h>

#include "game/Singleton.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

namespace {

// A minimal component that counts its wake-ups, which shows whether a created instance was
// properly brought to life.
class Gadget : public Singleton<Gadget> {
    RUT_COMPONENT(Gadget)
public:
    int awakened = 0;
    void OnAwake() override { ++awakened; }
};
void Gadget::reflect(rut::TypeBuilder<Gadget>&) {}

class SingletonBase : public ::testing::Test {
protected:
    void SetUp() override {
        rut::Log::setEcho(false);
        id = rut::Log::addListener([this](const rut::LogLine& l) { lines.push_back(l); });
        // The flag is static and one test leaves the engine quit, so it is cleared both before and
        // after each test.
        Singleton<>::Quitting = false;
    }
    void TearDown() override {
        rut::Log::removeListener(id);
        rut::Log::setEcho(true);
        Singleton<>::Quitting = false;
    }
    // A member, so every test starts with a new, empty engine.
    rut::Engine engine;
    std::vector<rut::LogLine> lines;
    int id = 0;
};

TEST_F(SingletonBase, NoneFoundCreatesOneNamedAfterItsType) {
    rut::TypeRegistry::instance().add<Gadget>();
    Gadget* g = Singleton<Gadget>::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->object().name, "(Singleton)Gadget");
    EXPECT_EQ(g->awakened, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text,
              "[Singleton<Gadget>] An instance is needed in the scene and no existing instances were found, "
              "so a new "
              "instance will be created.");
    // A second call returns the object made by the first instead of creating another.
    EXPECT_EQ(Singleton<Gadget>::Instance(), g);
}

TEST_F(SingletonBase, SeveralFoundKeepsTheFirstAndDestroysTheRest) {
    rut::SceneObject::create("A").addComponent<Gadget>();
    rut::SceneObject::create("B").addComponent<Gadget>();
    rut::SceneObject::create("C").addComponent<Gadget>();
    Gadget* g = Singleton<Gadget>::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->object().name, "A");
    EXPECT_EQ(lines.back().level, rut::LogLevel::Warning);
    EXPECT_EQ(lines.back().text,
              "[Singleton<Gadget>] There should never be more than one Singleton of type Gadget in the "
              "scene, but 3 "
              "were found. The first instance found will be used, and all others will be destroyed.");
    // The surplus objects are counted only after a frame, which gives their destruction time to
    // complete.
    engine.frame(1.0 / 60);
    EXPECT_EQ(engine.findObjectsOfType<Gadget>().size(), 1u);
}

TEST_F(SingletonBase, NothingIsHandedOutOnceQuitting) {
    // An instance does exist, so the null result comes from quitting and not from an empty scene.
    rut::SceneObject::create("A").addComponent<Gadget>();
    engine.quit();
    EXPECT_EQ(Singleton<Gadget>::Instance(), nullptr);
}

}  // namespace
