#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/EngineSetup.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UISystem.h"

// The real game content on the game's engine with an in-memory store; frames at 60 per second.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rut::Log::setEcho(false);
        store = rut::Store::openInMemory();
        rut::Prefs::bind(store.get());
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        std::string why;
        engine = makeGameEngine({.store = store.get(), .physics = withPhysics}, why);
        ASSERT_TRUE(engine) << why;
        logId = rut::Log::addListener([this](const rut::LogLine& l) { log.push_back(l); });
        rut::Screen::setSize(540, 960);
    }
    void TearDown() override {
        rut::Log::removeListener(logId);
        engine.reset();
        rut::Prefs::bind(nullptr);
        rut::Log::setEcho(true);
    }

    // A failed assertion only returns from this helper; the calling test goes on.
    void launch() { ASSERT_TRUE(engine->loadSceneNow(0)); }
    // Sixty frames make one second, so frames(90) is 1.5 seconds of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
    }
    // Presses and releases the pointer on a visible UI object, as a finger would.
    bool click(const std::string& name) {
        // Keeps the first visible match; a hidden object of the same name is passed over.
        rut::SceneObject* o = nullptr;
        engine->forEachObject([&](rut::SceneObject& c) {
            if (!o && c.name == name && rut::UISystem::isVisibleUI(c)) o = &c;
        });
        rut::Vector2 p;
        if (!o || !rut::UISystem::screenCenterOf(*o, p)) return false;
        rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p});
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, p});
        return true;
    }
    void pressKey(rut::Key k) {
        // The frame between press and release lets the game see the key down; the whole call takes
        // two frames.
        rut::Input::queueKeyDown(k);
        frames(1);
        rut::Input::queueKeyUp(k);
        frames(1);
    }
    // The text of the first active text label with that name, or "<missing>".
    std::string textOf(const std::string& name) {
        // The placeholder doubles as the "not found yet" mark, so an active object of that name
        // without a text component does not end the search.
        std::string out = "<missing>";
        engine->forEachObject([&](rut::SceneObject& o) {
            if (out == "<missing>" && o.name == name && o.activeInHierarchy())
                if (auto* t = o.getComponent<rut::Text>()) out = t->text;
        });
        return out;
    }
    int countLog(const std::string& needle, rut::LogLevel level) const {
        int n = 0;
        for (auto& l : log)
            if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    // A fixture's constructor may turn the physics world off.
    bool withPhysics = true;
    std::unique_ptr<rut::Store> store;
    std::unique_ptr<rut::Engine> engine;
    std::vector<rut::LogLine> log;
    int logId = 0;
};
