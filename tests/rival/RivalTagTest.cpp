/*
 * Checks the rival's name tag. Switching the tag's object on copies the run's name and flag from
 * the manager into its text and sprite, and while it is on it turns about the vertical to face the
 * main camera. The tests build the tag by hand and step frames, reading text, sprite and angles
 * back.
 */
#include <gtest/gtest.h>

#include "course/AINameTracker.h"
#include "platform/fx/Camera.h"
#include "platform/fx/SpriteRenderer.h"
#include "rival/RivalFixture.h"

namespace rival {
namespace {

using rivalTag = RivalTest;

TEST_F(rivalTag, ShowsTheRunsNameAndFlagWhenEnabledAndKeepsThemUntilEnabledAgain) {
    manager->currentAiName = "Kaan";
    manager->currentAiFlag = rut::Sprite{"", "tr", rut::Color::white()};
    SceneObject& tag = SceneObject::create("NameTag");
    // Kept off while the parts are wired, so that the first enable finds both references and the
    // run's name in place.
    tag.setActive(false);
    auto& text = SceneObject::create("AiName", &tag.transform()).addComponent<rut::TextMesh>();
    auto& flag = SceneObject::create("AiFlag", &tag.transform()).addComponent<rut::SpriteRenderer>();
    auto& tracker = tag.addComponent<AINameTracker>();
    tracker.myText = rut::Ref<rut::TextMesh>(&text);
    tracker.myFlag = rut::Ref<rut::SpriteRenderer>(&flag);
    tag.setActive(true);
    EXPECT_EQ(text.text, "Kaan");
    EXPECT_EQ(flag.sprite.name, "tr");

    manager->currentAiName = "Deniz";  // a new game start draws again
    manager->currentAiFlag = rut::Sprite{"", "de", rut::Color::white()};
    // Two running frames with new values in the manager must leave the text alone; the off and on
    // below brings Deniz in.
    frames(2);
    EXPECT_EQ(text.text, "Kaan");
    tag.setActive(false);
    tag.setActive(true);
    EXPECT_EQ(text.text, "Deniz");
    EXPECT_EQ(flag.sprite.name, "de");
}

TEST_F(rivalTag, TurnsOnlyAboutTheVerticalToFaceTheCamera) {
    SceneObject& rivalCar = SceneObject::create("Car");
    rivalCar.transform().setPosition({10, 0, 20});
    rivalCar.transform().setRotation(Quaternion::euler(15, 40, -20));  // the car tilts on a slope
    SceneObject& tag = SceneObject::create("NameTag", &rivalCar.transform());
    tag.transform().setLocalPosition({0, 3, 0});
    tag.addComponent<AINameTracker>();
    SceneObject& cam = SceneObject::create("Camera");
    cam.addComponent<rut::Camera>().isMain = true;
    struct Case {
        const char* what;
        Vector3 offset;  // camera from tag
        float yaw;       // < 0: any
    };
    // Yaw is measured from +z towards +x, so {-10, -10} on the ground gives 225. The last two
    // offsets have no horizontal part and so no direction; there the tag just has to stay upright.
    for (const Case& c : {Case{"in front", {0, 2, 10}, 0}, Case{"to the right", {10, -1, 0}, 90},
                          Case{"behind left, above", {-10, 8, -10}, 225},
                          Case{"straight above", {0, 30, 0}, -1}, Case{"on the tag", {0, 0, 0}, -1}}) {
        SCOPED_TRACE(c.what);
        // Uses the world position, because the car's tilt swings the tag away from the point
        // straight above it.
        cam.transform().setPosition(tag.transform().position() + c.offset);
        frames(1);
        const Vector3 e = tag.transform().eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(e.z, 0, 1e-3f);
        if (c.yaw >= 0) {
            EXPECT_NEAR(e.y, c.yaw, 1e-2f);
        }
        expectNear(tag.transform().up(), Vector3::up(), 1e-4f);
    }
}

}  // namespace
}  // namespace rival
