// Breakables, pickups and the two display components, and every course template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "course/Agac.h"
#include "course/Canta.h"
#include "course/Coin.h"
#include "course/CoinUpdater.h"
#include "course/CourseFixture.h"
#include "course/Fracture.h"
#include "course/linee.h"
#include "game/PrefManager.h"
#include "platform/core/Mathf.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/sdk/Haptics.h"
#include "ui/UIManager.h"

namespace {

using coursetest::CourseGame;
using coursetest::kSite;
using rut::Vector3;

// Gives the bodies of the direct children in child order, with null for a child that has none. The
// fixed order lets a test compare the same piece before and after by its index.
std::vector<rut::Rigidbody*> piecesOf(const rut::SceneObject& o) {
    std::vector<rut::Rigidbody*> out;
    for (rut::Transform* c : o.transform().children())
        out.push_back(c->object().getComponent<rut::Rigidbody>());
    return out;
}

using courseBreakables = CourseGame;

// Sends two car-layer probes into one tree from opposite sides and expects a single burst, then
// checks that the freed pieces wait a second on layer 0 before they move to the car's layer.
TEST_F(courseBreakables, TreeBurstsOnceAndItsPiecesJoinTheCarLayerAfterASecond) {
    startRun();
    rut::SceneObject& tree = place("Tree");
    steps(1);
    std::vector<Vector3> before;
    for (auto* rb : piecesOf(tree)) {
        ASSERT_TRUE(rb && rb->isKinematic());
        before.push_back(rb->transform().position());
    }
    // The tests compare against a count taken beforehand, so pulses from earlier activity do not
    // matter.
    const int pulses = rut::Haptics::playCount();
    auto& a = probe(kCarLayer);
    auto& b = probe(kCarLayer);
    enter({&a}, kSite + Vector3{1.2f, 0.5f, 0});
    enter({&b}, kSite + Vector3{-1.2f, 0.5f, 0});
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
    for (auto* rb : piecesOf(tree)) {
        EXPECT_FALSE(rb->isKinematic());
        EXPECT_EQ(rb->object().layer(), 0);
    }
    steps(50);  // a second after the burst
    for (auto* rb : piecesOf(tree)) EXPECT_EQ(rb->object().layer(), kCarLayer);
    float moved = 0;
    auto now = piecesOf(tree);
    // The largest movement is kept, so one piece that falls far enough passes the check.
    for (size_t i = 0; i < now.size(); ++i)
        moved = std::max(moved, (now[i]->transform().position() - before[i]).magnitude());
    EXPECT_GT(moved, 0.2f) << "the pieces fall";
}

TEST_F(courseBreakables, PropSetsEveryBodyFreeOnceWithoutVibrating) {
    startRun();
    rut::SceneObject& crate = place("Crate");
    // The search further down covers the crate itself as well as its children, so this body is
    // checked with the rest. It starts kinematic, since a body that was free from the outset would
    // prove nothing.
    auto& own = crate.addComponent<rut::Rigidbody>();  // a prop may carry a body of its own too
    own.setIsKinematic(true);
    steps(1);
    const int pulses = rut::Haptics::playCount();
    enter({&probe(kCarLayer)}, kSite + Vector3{0, 0.5f, 0});
    for (auto* rb : crate.getComponentsInChildren<rut::Rigidbody>()) {
        EXPECT_FALSE(rb->isKinematic()) << rb->object().name;
        EXPECT_EQ(rb->object().layer(), 0);
    }
    // Unlike the tree, a prop must leave the vibration count as it was.
    EXPECT_EQ(rut::Haptics::playCount(), pulses);
}

struct Pull {
    float distance;
    bool tears;
};
// Lets the test framework print a readable distance for a parameter instead of its raw bytes.
void PrintTo(const Pull& c, std::ostream* os) { *os << c.distance; }
class courseBag : public CourseGame, public ::testing::WithParamInterface<Pull> {};

// Hangs a bag 2 units below a fixed anchor, pulls it to the distance under test and then puts it
// back. The spring must be gone after both moves or after neither.
TEST_P(courseBag, TearsOffOnlyBeyondTwoAndAHalfUnitsAndForGood) {
    const Vector3 anchorAt{0, 10, 0};
    auto& anchor = rut::SceneObject::create("Anchor");
    anchor.transform().setPosition(anchorAt);
    anchor.addComponent<rut::Rigidbody>().setIsKinematic(true);
    auto& bag = rut::SceneObject::create("Bag");
    bag.transform().setPosition(anchorAt - Vector3{0, 2, 0});
    bag.addComponent<rut::Rigidbody>().setIsKinematic(true);  // held, so the distance is exact
    bag.addComponent<rut::SpringJoint>().setConnectedBody(anchor.getComponent<rut::Rigidbody>());
    bag.addComponent<Canta>();
    // Canta needs these steps to pick up its spring, and the assertion below makes sure that it
    // did before the bag is moved.
    steps(2);
    ASSERT_TRUE(bag.getComponent<Canta>()->springJoint);
    bag.transform().setPosition(anchorAt - Vector3{0, GetParam().distance, 0});
    steps(2);
    EXPECT_EQ(bag.getComponent<rut::SpringJoint>() == nullptr, GetParam().tears);
    // Back at 2 units the bag is within the limit again, so a torn spring that came back, or a
    // held one that broke late, would show here.
    bag.transform().setPosition(anchorAt - Vector3{0, 2, 0});
    steps(2);
    EXPECT_EQ(bag.getComponent<rut::SpringJoint>() == nullptr, GetParam().tears);
    EXPECT_EQ(!bag.getComponent<Canta>()->springJoint, GetParam().tears);
}

// The values sit close around the limit: exactly 2.5 still holds and 2.51 tears.
INSTANTIATE_TEST_SUITE_P(course, courseBag,
                         ::testing::Values(Pull{2.4f, false}, Pull{2.5f, false}, Pull{2.51f, true},
                                           Pull{4, true}),
                         [](const auto& info) {
                             // Test names cannot hold a decimal point, so the distance is written
                             // in hundredths. Adding 0.5 rounds it, so that 2.51 becomes Centi251
                             // even if the product falls just under 251.
                             return "Centi" +
                                    std::to_string(static_cast<int>(info.param.distance * 100 + 0.5f));
                         });

// Leaves a bag hanging for a simulated minute and tracks its farthest distance from the anchor, so
// that slow swinging or stretching would be noticed.
TEST_F(courseBreakables, AHangingBagAtRestStaysOnItsSpringForAMinute) {
    startRun();
    rut::SceneObject& site = place("HangingBag");
    auto& bag = *site.transform().find("Bag")->object().getComponent<Canta>();
    float farthest = 0;
    for (int i = 0; i < static_cast<int>(60 / coursetest::kStep); ++i) {
        steps(1);
        // Asserting on each step stops at the moment of tearing and reports the time, which a
        // check at the end could not tell.
        ASSERT_TRUE(bag.springJoint) << "torn off after " << i * coursetest::kStep << " s";
        farthest = std::max(farthest, (at(site, "Bag") - at(site, "Anchor")).magnitude());
    }
    // With tearing beyond 2.5 units, the bag has to stay under 2.3.
    EXPECT_LT(farthest, Canta::kTearDistance - 0.2f) << "well short of tearing, not just short of it";
}

// Lets three car colliders reach one coin together, then calls OnClaim directly and brings the
// colliders back. The total and the vibration count may each rise by one in all that.
TEST_F(courseBreakables, CoinCountsOnceForManyCarCollidersAndFliesAway) {
    startRun();
    rut::SceneObject& coinObj = place("Coin");
    auto& coin = *coinObj.getComponent<Coin>();
    auto* burst = coinObj.transform().find("CoinBurst")->object().getComponent<rut::ParticleSystem>();
    steps(1);
    UIManager& ui = *UIManager::Instance;
    const int coins = ui.totalCoin, pulses = rut::Haptics::playCount();
    const Vector3 start = coin.dolar->position();
    auto& a = carProbe();
    auto& b = carProbe();
    auto& c = carProbe();
    enter({&a, &b, &c}, kSite + Vector3{0, 1, 0});
    // The coin is already taken by now, so this direct call must add nothing.
    coin.OnClaim();
    EXPECT_EQ(ui.totalCoin, coins + 1);
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
    // A burst of later arrivals finds it claimed.
    for (auto* p : {&a, &b, &c}) leave(*p, 1);
    enter({&a, &b}, kSite + Vector3{0, 1, 0}, 3);
    enter({&c}, kSite + Vector3{0, 1.2f, 0}, 3);
    EXPECT_EQ(ui.totalCoin, coins + 1);
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
    // Gives the flight time to finish before its end state is checked: raised by kFlyHeight and
    // shrunk to nothing.
    steps(12);
    EXPECT_NEAR(coin.dolar->position().y, start.y + Coin::kFlyHeight, 1e-3f);
    EXPECT_EQ(burst->playCount(), 1);
    EXPECT_NEAR(coin.dolar->localScale().x, 0, 1e-4f);
    EXPECT_TRUE(coinObj.alive() && coinObj.activeInHierarchy()) << "a spent coin stays until the scene goes";
}

// Pieces of a broken tree end up on the same layer as the car, so a coin that went by the layer
// alone would be collected by them. The test drives each piece through the coin and expects no
// claim.
TEST_F(courseBreakables, ATreesPiecesRollingThroughACoinDoNotCollectIt) {
    startRun();
    // The tree stands 6 units to the side, so the car probe that breaks it does not touch the
    // coin.
    rut::SceneObject& tree = place("Tree", kSite + Vector3{6, 0, 0});
    auto& coin = *place("Coin").getComponent<Coin>();
    steps(1);
    const int coins = UIManager::Instance->totalCoin;
    enter({&carProbe()}, kSite + Vector3{6, 1, 0});
    ASSERT_TRUE(tree.getComponent<Agac>()->kirik);
    // Five steps beyond the delay make sure that the pieces have changed layer; the assertion in
    // the loop confirms it.
    steps(static_cast<int>(Agac::kPiecesJoinCarAfter / coursetest::kStep) + 5);
    for (rut::Transform* piece : tree.transform().children()) {
        ASSERT_EQ(piece->object().layer(), kCarLayer);
        auto* rb = piece->object().getComponent<rut::Rigidbody>();
        // A kinematic piece stays where it is put, so it is sure to sit in the coin and not fall
        // or get pushed away first.
        rb->setIsKinematic(true);
        rb->transform().setPosition(kSite + Vector3{0, 1, 0});
        steps(3);
        // Moves the piece clear again, so that the next one meets the coin alone.
        rb->transform().setPosition(kSite + Vector3{0, 1, -4});
        steps(2);
    }
    EXPECT_FALSE(coin.actived);
    EXPECT_EQ(UIManager::Instance->totalCoin, coins);
}

// Claims one coin by hand and then presses Space, which must claim the remaining ones and leave
// the first uncounted.
TEST_F(courseBreakables, SpaceClaimsEveryCoinAtOnce) {
    startRun();
    std::vector<Coin*> coins;
    for (int i = 0; i < 3; ++i)
        coins.push_back(place("Coin", kSite + Vector3{0, 0, 4.0f * i}).getComponent<Coin>());
    steps(1);
    coins[0]->OnClaim();
    // The level's own coins answer the key too.
    int unclaimed = 0;
    // Coins are searched for in the whole scene because the running level can hold more than the
    // three placed here.
    for (Coin* c : engine->findObjectsOfType<Coin>()) unclaimed += c->actived ? 0 : 1;
    const int before = UIManager::Instance->totalCoin;
    pressKey(rut::Key::Space);
    // Exactly one coin may be claimed before the key. With seven coins in the scene this is 6, and
    // the total must then rise by 6 and not 7.
    EXPECT_EQ(unclaimed, static_cast<int>(engine->findObjectsOfType<Coin>().size()) - 1);
    EXPECT_EQ(UIManager::Instance->totalCoin, before + unclaimed);
    for (auto* c : coins) EXPECT_TRUE(c->actived);
}

TEST_F(courseBreakables, CoinSpinsAboutItsOwnUpAtOneHundredFiftyDegreesASecond) {
    auto& o = rut::SceneObject::create("Coin");
    auto& model = rut::SceneObject::create("Dolar", &o.transform());
    o.addComponent<Coin>().dolar = &model.transform();
    steps(1);
    const float y0 = model.transform().localEulerAngles().y;
    steps(10);
    // deltaAngle handles the wrap at 360, so going from 350 to 20 counts as 30 degrees and not as
    // -330.
    EXPECT_NEAR(rut::Mathf::deltaAngle(y0, model.transform().localEulerAngles().y),
                150 * 10 * vehicletest::kStep, 0.01f);
}

// Follows the line frame by frame and works out the expected colour and offset from the engine's
// clock, so the check does not depend on a saved earlier state.
TEST_F(courseBreakables, LinePulsesBetweenItsColoursAndScrollsWithoutEnd) {
    auto& o = rut::SceneObject::create("Line");
    auto& r = o.addComponent<rut::MeshRenderer>();
    auto& line = o.addComponent<linee>();
    line.startColor = {1, 0, 0, 1};
    line.endColor = {0, 0, 1, 0.5f};
    // Starts above any offset the line can have, since the offset is minus the time, so the first
    // comparison holds.
    float lastOffset = 1;
    bool sawStart = false, sawEnd = false;
    for (int i = 0; i < 5 * 60; ++i) {
        frames(1);
        const float T = rut::Time::time();
        // The pulse runs from 0 to 1 and back in 2 s. At 1.25 s it is 0.75, which gives red 0.25,
        // blue 0.75 and alpha 0.625.
        const float pulse = rut::Mathf::pingPong(T, 1);
        EXPECT_NEAR(r.material.tint.r, 1 - pulse, 1e-4f);
        EXPECT_NEAR(r.material.tint.b, pulse, 1e-4f);
        EXPECT_NEAR(r.material.tint.a, 1 - 0.5f * pulse, 1e-4f);
        EXPECT_FLOAT_EQ(r.material.textureOffset.y, -T);
        // The offset has to keep falling; wrapping it back into a 0 to 1 range would fail here.
        EXPECT_LT(r.material.textureOffset.y, lastOffset);
        lastOffset = r.material.textureOffset.y;
        // The pulse is also near 0 when time begins, so times up to 1 s are left out and the flag
        // proves a real return to the start colour.
        sawStart |= pulse < 0.01f && T > 1;
        sawEnd |= pulse > 0.99f;
    }
    EXPECT_TRUE(sawStart && sawEnd) << "there and back every 2 s";
}

// Changes the stored money while the label is enabled, disabled and enabled again. The label must
// follow the store in the first and last case and keep its old text in between.
TEST_F(courseBreakables, BalanceLabelShowsTheStoredCoinsWhileEnabled) {
    auto& o = rut::SceneObject::create("Balance");
    auto& label = o.addComponent<rut::Text>();
    auto& updater = o.addComponent<CoinUpdater>();
    frames(1);
    EXPECT_EQ(label.text, "0") << "a fresh store";
    PrefManager::setMoney(1250);
    frames(1);
    EXPECT_EQ(label.text, "1250");
    updater.setEnabled(false);
    // No frame has run since the call above, so the flag must change within setEnabled itself.
    EXPECT_FALSE(updater.enb);
    PrefManager::setMoney(7);
    frames(1);
    EXPECT_EQ(label.text, "1250");
    // The 7 was stored while the updater was off, so the label has to read the store afresh and
    // cannot rely on being told of a change.
    updater.setEnabled(true);
    frames(1);
    EXPECT_EQ(label.text, "7");
}

// Every course template loads cleanly and carries what it is for.
struct Content {
    const char* templ;
    // Compared as text with the type name a component reports, so it must match that spelling
    // exactly.
    const char* component;
};
void PrintTo(const Content& c, std::ostream* os) { *os << c.templ; }
class courseTemplates : public CourseGame, public ::testing::WithParamInterface<Content> {};

// Places one template and walks its whole object tree, looking for the expected component and for
// at least one mesh renderer.
TEST_P(courseTemplates, LoadsWithoutErrorsAndShowsItself) {
    rut::SceneObject& o = place(GetParam().templ);
    frames(1);
    EXPECT_EQ(countLog("", rut::LogLevel::Error), 0) << (log.empty() ? "" : log.back().text);
    bool found = false, visible = false;
    // The scan calls itself for the children, which is why it is held in a named std::function.
    // Its flags are only ever set, so a find at any depth counts.
    std::function<void(const rut::SceneObject&)> scan = [&](const rut::SceneObject& s) {
        for (const auto& c : s.components()) {
            found |= std::string(c->typeName()) == GetParam().component;
            // The cast also accepts types derived from MeshRenderer, which a comparison of type
            // names would miss.
            visible |= dynamic_cast<const rut::MeshRenderer*>(c.get()) != nullptr;
        }
        for (rut::Transform* ch : s.transform().children()) scan(ch->object());
    };
    scan(o);
    EXPECT_TRUE(found) << GetParam().component;
    // A fail area is felt, not seen: the level builder draws the pit around it.
    const std::string unseen = GetParam().templ;
    EXPECT_TRUE(visible || unseen == "EarthquakeTrigger" || unseen == "FailArea");
}

// The template name becomes the test name, so a new entry needs a name that is unique in this list
// and made of letters and digits. Component names may repeat, as KayganArea does.
INSTANTIATE_TEST_SUITE_P(
    course, courseTemplates,
    ::testing::Values(Content{"Tree", "Agac"}, Content{"Crate", "Fracture"}, Content{"HangingBag", "Canta"},
                      Content{"Coin", "Coin"}, Content{"MudStrip", "MudJoint"},
                      Content{"WaterStrip", "WaterObj"}, Content{"SlipperyPatch", "KayganArea"},
                      Content{"DesertPatch", "KayganArea"}, Content{"ShakingPlatform", "Deprem"},
                      Content{"EarthquakeTrigger", "DepremTrigger"}, Content{"FailArea", "FailArea"},
                      Content{"LowLog", "CapsuleCollider"}, Content{"Rock", "BoxCollider"},
                      Content{"Barrel", "Rigidbody"}),
    [](const auto& info) { return std::string(info.param.templ); });

}  // namespace
