// Which camera is the main one, as cameras come, go, switch off and change their mark.
#include <gtest/gtest.h>

#include "platform/fx/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut::test {
namespace {

Camera& camera(const char* name, bool isMain = false) {
    Camera& c = SceneObject::create(name).addComponent<Camera>();
    c.isMain = isMain;
    return c;
}

TEST(fxCamera, MainIsTheMarkedCameraElseTheFirstActiveOne) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = camera("First");
    EXPECT_EQ(Camera::main(), &first);
    Camera& second = camera("Second");
    EXPECT_EQ(Camera::main(), &first);  // none marked: the first in the scene
    second.isMain = true;
    EXPECT_EQ(Camera::main(), &second);
    Camera& third = camera("Third", true);
    EXPECT_EQ(Camera::main(), &second);  // two marked: the first of them in the scene
    second.setEnabled(false);
    EXPECT_EQ(Camera::main(), &third);
    third.object().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    second.setEnabled(true);
    EXPECT_EQ(Camera::main(), &second);
    engine.destroyImmediate(second.object());
    engine.destroyImmediate(first);
    EXPECT_EQ(Camera::main(), nullptr);
    third.object().setActive(true);
    EXPECT_EQ(Camera::main(), &third);
}

TEST(fxCamera, AnotherEnginesCamerasDoNotCount) {
    Engine outer;
    Camera& outside = camera("Outside", true);
    {
        Engine inner;
        EXPECT_EQ(Camera::main(), nullptr);
        Camera& inside = camera("Inside");
        EXPECT_EQ(Camera::main(), &inside);
    }
    EXPECT_EQ(Camera::main(), &outside);
}

}  // namespace
}  // namespace rut::test
