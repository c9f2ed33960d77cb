/*
 * Checks how an arrow sweeping a bar between -180 and 180 picks a reward multiplier from its
 * position. One test asks the static zone lookup directly; the rest build a small bar on the home
 * canvas with make(), step frames and read back position, direction, multiplier and label. make()
 * has to run before x() or y(), because arrow_ is null until then. Speed is distance per frame
 * here: 10 carries the arrow from 180 to 170 in one frame.
 */
#include <gtest/gtest.h>

#include "game/GameFixture.h"
#include "ui/MultiplierManager.h"

namespace {

// A boundary belongs to the zone on its right: -132.01 still gives 2, while -132 gives 3. The
// right end of the bar is therefore outside, and 180 gives 0, as does -180.1.
TEST(MultiplierZones, EachIntervalHoldsItsLeftEnd) {
    struct Case {
        float x;
        int m;
    } cases[] = {{-180, 2},   {-132.01f, 2}, {-132, 3},   {-85.5f, 3}, {-85, 4},
                 {-33, 5},    {0, 5},        {32.9f, 5},  {33, 4},     {85, 3},
                 {131.9f, 3}, {132, 2},      {179.9f, 2}, {180, 0},    {-180.1f, 0}};
    for (const Case& c : cases) EXPECT_EQ(MultiplierManager::zoneAt(c.x), c.m) << "x = " << c.x;
}

// A bar on the home scene's canvas, stepped by real frames.
class MultiplierBar : public GameFixture {
protected:
    MultiplierManager& make(float x, float y, int speed, bool right, int base = 40) {
        rut::Prefs::setInt("isMenuBtClicked", 1);  // the home screen stays
        launch();
        frames(1);
        rut::Transform* canvas = &engine->findObject("HomeCanvas")->transform();
        auto& bar = rut::SceneObject::create("Bar", canvas);
        // Kept inactive while the component is added and its fields are filled, so it doesn't
        // become active with empty references.
        bar.setActive(false);
        bar.addComponent<rut::RectTransform>();
        auto& arrow = rut::SceneObject::create("Arrow", &bar.transform());
        auto& rt = arrow.addComponent<rut::RectTransform>();
        rt.anchoredPosition = {x, y};
        auto& label = rut::SceneObject::create("Label", &bar.transform());
        label.addComponent<rut::RectTransform>();
        auto& m = bar.addComponent<MultiplierManager>();
        m.arrowMultiplier = rut::Ref<rut::RectTransform>(&rt);
        m.multipliergainedMoneytext = rut::Ref<rut::Text>(&label.addComponent<rut::Text>());
        m.arrowSpeed = speed;
        m.goright = right;
        m.gainedPriceInitial = base;
        bar.setActive(true);
        arrow_ = &rt;
        return m;
    }
    float x() const { return arrow_->anchoredPosition.x; }
    float y() const { return arrow_->anchoredPosition.y; }
    rut::RectTransform* arrow_ = nullptr;
};

TEST_F(MultiplierBar, CentreShowsFiveTimesTheBase) {
    MultiplierManager& m = make(0, -3, 0, true);
    frames(1);
    EXPECT_EQ(m.multiplier, 5);
    EXPECT_EQ(m.multipliergainedmoney, 200);
    EXPECT_EQ(m.multipliergainedMoneytext->text, "200");
}

TEST_F(MultiplierBar, ArrowLandsOnTheEndReversesAndKeepsTheLastZoneThere) {
    MultiplierManager& m = make(175, -3, 10, true);
    m.arrowmovement = false;
    frames(1);
    EXPECT_EQ(m.multiplier, 2);
    m.arrowmovement = true;
    frames(1);  // 5 to go, within one step: lands on the end and turns
    EXPECT_FLOAT_EQ(x(), 180);
    EXPECT_FALSE(m.goright);
    EXPECT_EQ(m.multiplier, 2);  // 180 is past the last zone: the value from 175 stays
    frames(1);
    EXPECT_FLOAT_EQ(x(), 170);
    EXPECT_EQ(m.multiplier, 2);
}

TEST_F(MultiplierBar, ZeroSpeedNeverMovesOrReverses) {
    MultiplierManager& m = make(-100, 20, 0, true);
    frames(30);
    EXPECT_FLOAT_EQ(x(), -100);
    EXPECT_FLOAT_EQ(y(), 20);
    EXPECT_TRUE(m.goright);
    EXPECT_EQ(m.multiplier, 3);
}

TEST_F(MultiplierBar, ArrowOffTheLineConvergesAndSweepsEveryZone) {
    MultiplierManager& m = make(-180, 40, 6, true);
    std::vector<int> seen;
    for (int i = 0; i < 200; ++i) {
        frames(1);
        // Repeated values are dropped, so a zone the arrow stays in for many frames counts once.
        if (seen.empty() || seen.back() != m.multiplier) seen.push_back(m.multiplier);
    }
    EXPECT_NEAR(y(), -3, 1e-3);
    // There and back: 2 3 4 5 4 3 2 and again the other way.
    const std::vector<int> sweep{2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3, 2};
    // One crossing is 360 units at 6 a frame, about 60 frames, so 200 frames hold more than the
    // two crossings listed. The length check also guards the range taken from seen below.
    ASSERT_GE(seen.size(), sweep.size());
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + static_cast<long>(sweep.size())), sweep);
}

}  // namespace
