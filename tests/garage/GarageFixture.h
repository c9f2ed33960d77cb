#pragma once
#include <string>

#include "game/GameFixture.h"
#include "game/GameTypes.h"
#include "game/MainManager.h"
#include "garage/CarContainer.h"
#include "garage/MarketController.h"
#include "garage/MarketWorld.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

// The real home scene with its garage, on a store that has been to the home screen before (so the
// first launch does not go straight into a level).
class GarageFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        rut::Assets::clearCache();
        store->setInt("isMenuBtClicked", 1);
    }

    void openHome(int32_t coins = 0) {
        store->setInt("money", coins);
        launch();
        frames(12);
        ASSERT_TRUE(MarketController::instance) << "the home scene has its garage";
    }
    MarketController& garage() { return *MarketController::instance; }

    rut::SceneObject* find(const std::string& name) {
        rut::SceneObject* o = nullptr;
        engine->forEachObject([&](rut::SceneObject& c) {
            if (!o && c.name == name && !c.destroyRequested()) o = &c;
        });
        return o;
    }
    bool visible(const std::string& name) {
        rut::SceneObject* o = find(name);
        return o && rut::UISystem::isVisibleUI(*o);
    }
    // What a tap on a named button would do: as the trace reports it.
    bool takesTaps(const std::string& name) {
        rut::SceneObject* o = find(name);
        auto* b = o ? o->getComponent<rut::Button>() : nullptr;
        return b && b->interactable && rut::groupInteractable(*o);
    }
    float alphaOf(const std::string& name) {
        rut::SceneObject* o = find(name);
        return o ? rut::groupAlpha(*o) : -1.0f;
    }
    // Taps a visible control and lets the frame run.
    void tap(const std::string& name) {
        ASSERT_TRUE(click(name)) << name << " is not on screen";
        frames(1);
    }
    // Presses where no control is under the finger and drags by (dx, dy) window pixels.
    void drag(rut::Vector2 from, float dx, float dy, int steps) {
        rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, from});
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            const float k = static_cast<float>(i) / static_cast<float>(steps);
            rut::Input::queuePointer({rut::PointerInput::Kind::Move, 0, from + rut::Vector2{dx * k, dy * k}});
            frames(1);
        }
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, from + rut::Vector2{dx, dy}});
        frames(1);
    }
    int32_t coins() const { return store->getInt("money", 0); }
    const CarContainer& cars() { return *MainManager::instance->carManager()->container; }
    // The cars standing in a showroom (not ones already on their way out).
    int carsIn(const MarketWorld& w) {
        int n = 0;
        if (!w.ALLCARS || w.ALLCARS->childCount() == 0) return 0;
        for (rut::Transform* t : w.ALLCARS->getChild(0)->children())
            if (!t->object().destroyRequested() && t->object().activeSelf() &&
                t->object().getComponent<Carcontroller>())
                ++n;
        return n;
    }
};
