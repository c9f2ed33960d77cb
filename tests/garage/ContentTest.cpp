// The game's own car and wheel catalogues, the cars' templates and the rivals' names and flags:
// every variant builds a whole truck on the one physical rig, wears every catalogue wheel, and
// drives when it is the car in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "course/AINameAndCountry.h"
#include "game/GameFixture.h"
#include "game/GameTypes.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/CarContainer.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tween.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/JointedWheel.h"
#include "vehicle/MonsterTruckController.h"

namespace {

using rut::Vector2;
using rut::Vector3;

// Joins the load errors, one per line, for use as the message of a failed check.
std::string loadErrors() {
    std::string s;
    for (auto& e : rut::recentLoadErrors()) s += e.text() + "\n";
    return s;
}

// The catalogue's variants, as (car index, type index); a test below holds it to the catalogue.
struct Variant {
    int car, type;
};
// Written out by hand because GoogleTest needs the parameters when it registers the tests, before
// an engine or a catalogue exists. The order must follow the catalogue, car by car and type by
// type, since the two are compared as sequences.
const std::vector<Variant> kVariants = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// {2, 1} becomes Car2Type1.
std::string variantName(const testing::TestParamInfo<Variant>& p) {
    return "Car" + std::to_string(p.param.car) + "Type" + std::to_string(p.param.type);
}

class garageContent : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // With the cache emptied, assets are read again within this test, so that their errors
        // turn up here and not only in whichever test read them first. Clearing the error list
        // drops what was left from before.
        rut::Assets::clearCache();
        rut::clearRecentLoadErrors();
    }

    // The game as it starts: the home scene with its manager, catalogues and tyre template.
    void launchHome() {
        launch();
        frames(10);  // the first level loads under the home scene's manager
        ASSERT_TRUE(MainManager::instance);
        ASSERT_TRUE(catalogue()) << "the car spawner has its catalogue";
        ASSERT_TRUE(wheels()) << "the game manager has its wheel catalogue";
    }
    // Looked up on each call because the manager can change with the scene. The pointer is
    // borrowed from the manager's container, and it is null when no manager is alive.
    const CarContainer* catalogue() const {
        return MainManager::instance ? MainManager::instance->carManager()->container.get() : nullptr;
    }
    const WheelContainer* wheels() const {
        return MainManager::instance ? MainManager::instance->wheelcontainer.get() : nullptr;
    }
    // Counts error lines in the fixture's log from any source, whereas recentLoadErrors() is the
    // separate list kept for loading.
    int errorsLogged() const {
        int n = 0;
        for (auto& l : log)
            if (l.level == rut::LogLevel::Error) ++n;
        return n;
    }
    std::string errorText() const {
        std::string s;
        for (auto& l : log)
            if (l.level == rut::LogLevel::Error) s += l.text + "\n";
        return s;
    }

    // Every rigid body of a car by object name: its mass, its place in the car and its colliders.
    struct Part {
        float mass = 0;
        Vector3 position;
        // One text per collider, in component order, so two bodies can be compared with a plain
        // ==.
        std::vector<std::string> colliders;
    };
    // Copies values out and keeps no pointers into the car, so a result stays usable after the car
    // is destroyed. Parts are keyed by name, and two bodies with the same name would collapse into
    // one entry, which the size checks in the caller would show.
    static std::map<std::string, Part> rig(rut::SceneObject& car) {
        std::map<std::string, Part> parts;
        for (rut::Rigidbody* rb : car.getComponentsInChildren<rut::Rigidbody>()) {
            rut::SceneObject& o = rb->object();
            // The position is taken in the car's own space, so where a car stands or which way it
            // faces makes no difference to the comparison.
            Part p{rb->mass(), car.transform().inverseTransformPoint(o.transform().position()), {}};
            for (auto* c : o.getComponents<rut::Collider>()) {
                std::string d = c->isTrigger() ? "trigger" : "solid";
                // Only spheres and boxes have their measurements written out; another shape adds
                // just its solid or trigger word. The numbers are rounded to six decimals by
                // to_string, so smaller differences don't count.
                if (auto* s = dynamic_cast<rut::SphereCollider*>(c))
                    d += " sphere " + std::to_string(s->radius());
                if (auto* b = dynamic_cast<rut::BoxCollider*>(c)) {
                    Vector3 z = b->size(), m = b->center();
                    d += " box " + std::to_string(z.x) + " " + std::to_string(z.y) + " " +
                         std::to_string(z.z) + " at " + std::to_string(m.x) + " " + std::to_string(m.y) +
                         " " + std::to_string(m.z);
                }
                p.colliders.push_back(d);
            }
            parts[o.name] = p;
        }
        return parts;
    }
};

TEST_F(garageContent, TheGamesCataloguesLoadWithoutErrors) {
    launchHome();
    frames(2);
    EXPECT_TRUE(rut::recentLoadErrors().empty()) << loadErrors();
    EXPECT_EQ(errorsLogged(), 0) << errorText();
}

TEST_F(garageContent, ThreeOrMoreCarsOfOneToThreeVariantsWithOneGotByAnAdvert) {
    launchHome();
    const CarContainer& c = *catalogue();
    ASSERT_GE(c.cars.size(), 3u);
    int byAdvert = 0;
    // insert(...).second is false for a value already present, which is how the loop below spots a
    // repeated name or template.
    std::set<std::string> names, templates;
    std::vector<std::pair<int, int>> listed;
    for (size_t i = 0; i < c.cars.size(); ++i) {
        const CarData& car = c.cars[i];
        SCOPED_TRACE(car.carName);
        EXPECT_FALSE(car.carName.empty());
        EXPECT_TRUE(names.insert(car.carName).second) << "car names are distinct";
        EXPECT_GE(car.mods.size(), 1u);
        EXPECT_LE(car.mods.size(), 3u);
        for (size_t t = 0; t < car.mods.size(); ++t) {
            const Car& v = car.mods[t];
            SCOPED_TRACE(t);
            listed.emplace_back(static_cast<int>(i), static_cast<int>(t));
            EXPECT_TRUE(v.templateObj);
            EXPECT_TRUE(templates.insert(v.templateObj.path).second) << "each variant has its own template";
            EXPECT_FALSE(v.carImg.name.empty());
            EXPECT_GT(v.power, 0);
            EXPECT_GT(v.suspension, 0);
            EXPECT_GT(v.handles, 0);
            // A price of -1 is no amount of coins but marks the variant got by an advert. Other
            // negative prices are refused.
            EXPECT_TRUE(v.price >= 0 || v.price == -1) << v.price;
            if (v.price == -1) ++byAdvert;
            if (i > 0 || t > 0) {
                EXPECT_NE(v.price, 0) << "only the first car's first variant is free";
            }
        }
    }
    EXPECT_EQ(byAdvert, 1) << "exactly one variant is got by watching an advert";
    // The first car's first variant is the original truck, free.
    EXPECT_EQ(c.cars[0].mods[0].templateObj.path, "templates/cars/MonsterTruck.json");
    EXPECT_EQ(c.cars[0].mods[0].price, 0);
    // The table the driving test runs over lists exactly these variants.
    std::vector<std::pair<int, int>> table;
    for (const Variant& v : kVariants) table.emplace_back(v.car, v.type);
    // A variant added to the catalogue but not to kVariants fails here, and so can't quietly miss
    // its driving test. The same goes for a changed order.
    EXPECT_EQ(table, listed);
}

TEST_F(garageContent, EveryVariantBuildsAFourWheeledTruckCarryingItsCarIndex) {
    launchHome();
    const CarContainer& c = *catalogue();
    // The first car's first variant is the yardstick for all the others. It stays in the scene,
    // and the loop builds it a second time and compares that copy as well.
    rut::SceneObject* first = rut::instantiate(c.cars[0].mods[0].templateObj);
    ASSERT_TRUE(first);
    const auto reference = rig(*first);
    // One body plus four wheels of three parts each: 1 + 4 * 3 = 13.
    ASSERT_EQ(reference.size(), 13u) << "body, and per wheel a strut, a knuckle and the wheel";
    for (size_t i = 0; i < c.cars.size(); ++i)
        for (size_t t = 0; t < c.cars[i].mods.size(); ++t) {
            const Car& v = c.cars[i].mods[t];
            SCOPED_TRACE(v.templateObj.path);
            // Cleared for each variant, so a reported error belongs to the template named in the
            // trace.
            rut::clearRecentLoadErrors();
            rut::SceneObject* o = rut::instantiate(v.templateObj);
            ASSERT_TRUE(o);
            EXPECT_TRUE(rut::recentLoadErrors().empty()) << loadErrors();
            auto* cc = o->getComponent<Carcontroller>();
            ASSERT_TRUE(cc) << "the root carries the car's controller";
            EXPECT_EQ(cc->carIndex, static_cast<int32_t>(i));
            ASSERT_TRUE(cc->truck);
            // A template that links the same wheel twice would still list four entries; only the
            // set of distinct bodies gives that away.
            std::set<rut::Rigidbody*> distinct;
            for (auto& w : cc->truck->wheels) {
                EXPECT_TRUE(w);
                distinct.insert(w.get());
            }
            EXPECT_EQ(cc->truck->wheels.size(), 4u);
            EXPECT_EQ(distinct.size(), 4u);
            EXPECT_EQ(o->getComponentsInChildren<JointedWheel>().size(), 4u);
            // Only the looks differ: the same bodies, masses, places and colliders as the first car.
            const auto parts = rig(*o);
            // Equal sizes, together with finding every reference name below, mean the two rigs
            // hold the same set of parts, with no extra one.
            ASSERT_EQ(parts.size(), reference.size());
            for (const auto& [name, p] : reference) {
                SCOPED_TRACE(name);
                auto it = parts.find(name);
                ASSERT_NE(it, parts.end());
                EXPECT_EQ(it->second.mass, p.mass);
                // Positions come out of a transform and carry rounding, so they get a small
                // tolerance. Masses are read as they are and must match exactly.
                EXPECT_LT((it->second.position - p.position).magnitude(), 1e-5f);
                EXPECT_EQ(it->second.colliders, p.colliders);
            }
            // Removed before the next variant is built, so the trucks under test don't pile up in
            // the scene.
            rut::destroy(*o);
        }
}

TEST_F(garageContent, EveryCarsTyreHasOneModelPerCatalogueWheel) {
    launchHome();
    const CarContainer& c = *catalogue();
    // The number of catalogue wheels is the measure for each tyre: a wheel added to the catalogue
    // needs a model on every tyre, or the counts below fail.
    const size_t n = wheels()->wheellist.size();
    ASSERT_GE(n, 4u);
    // Wheels are referred to by their position in this list, so the first two names are checked in
    // place and not merely for being present.
    EXPECT_EQ(wheels()->wheellist[0].wheelname, "Stock");
    EXPECT_EQ(wheels()->wheellist[1].wheelname, "Dune");
    std::set<std::string> wheelNames;
    for (const Wheel& w : wheels()->wheellist)
        EXPECT_TRUE(wheelNames.insert(w.wheelname).second) << w.wheelname;
    for (size_t i = 0; i < c.cars.size(); ++i)
        for (size_t t = 0; t < c.cars[i].mods.size(); ++t) {
            SCOPED_TRACE(c.cars[i].mods[t].templateObj.path);
            rut::SceneObject* o = rut::instantiate(c.cars[i].mods[t].templateObj);
            ASSERT_TRUE(o);
            frames(1);  // the wheels put the game's tyre on as they start
            auto jw = o->getComponentsInChildren<JointedWheel>();
            ASSERT_EQ(jw.size(), 4u);
            for (JointedWheel* w : jw) {
                SCOPED_TRACE(w->object().name);
                ASSERT_TRUE(w->tireItem);
                EXPECT_EQ(w->tireItem->meshList.size(), n);
                // Stops the test on a mismatch, because the loop below judges visible models and
                // distinct looks against this same count.
                ASSERT_EQ(w->wheelList.size(), n);
                int shown = 0;
                std::set<std::string> looks;
                for (auto& r : w->wheelList) {
                    ASSERT_TRUE(r) << "every model has a renderer";
                    if (r->enabled()) ++shown;
                    // A look is the model together with its colour, so two wheels may share a
                    // model as long as their colours differ.
                    looks.insert(r->model + " " + std::to_string(r->material.color.r) +
                                 std::to_string(r->material.color.g) + std::to_string(r->material.color.b));
                }
                EXPECT_EQ(shown, 1) << "only the wheel in use shows";
                EXPECT_EQ(looks.size(), n) << "every wheel looks different";
            }
            rut::destroy(*o);
        }
    // Building and dressing all the trucks must not have logged an error either, beyond what the
    // individual checks can see.
    EXPECT_EQ(errorsLogged(), 0) << errorText();
}

TEST_F(garageContent, ThirtyOrMoreRivalNamesAndEightOrMoreFlags) {
    launch();  // the names are the home scene's; looked at before the first level replaces it
    AINameAndCountry* rivals = AINameAndCountry::Instance.get();
    ASSERT_TRUE(rivals);
    std::vector<std::string> names;
    size_t start = 0;
    // Splits by hand so that empty pieces are kept: "A,B," gives "A", "B" and an empty last name,
    // which the check below then rejects. The last piece has no comma after it, so it takes the
    // rest of the string and ends the loop.
    while (true) {
        size_t comma = rivals->names.find(',', start);
        names.push_back(
            rivals->names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    EXPECT_GE(names.size(), 30u);
    std::set<std::string> distinct;
    for (const std::string& n : names) {
        EXPECT_FALSE(n.empty());
        // A blank after a comma would become part of the name, since the split trims nothing: "A,
        // B" would give " B".
        EXPECT_EQ(n.find_first_of(" \t"), std::string::npos) << "'" << n << "'";
        EXPECT_TRUE(distinct.insert(n).second) << n;
    }
    EXPECT_GE(rivals->flags.size(), 8u);
    std::set<std::string> flagNames;
    for (const rut::Sprite& f : rivals->flags) {
        EXPECT_FALSE(f.name.empty());
        EXPECT_TRUE(flagNames.insert(f.name).second) << f.name;
    }
}

// The variant in use drives: it spawns as the car of the run and, with the wheel held, gets going
// and stays on its wheels.
class garageContentDriving : public garageContent, public testing::WithParamInterface<Variant> {};

TEST_P(garageContentDriving, TheVariantInUseDrivesOffUpright) {
    const Variant v = GetParam();
    // The choice has to be stored before the launch, because the car of the run is spawned from
    // the stored indices while the level comes up.
    Gprefs::setUsingCarIndex(v.car);
    Gprefs::setUsingCarType(v.type);
    launchHome();
    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    // Fetched after the level has loaded and the run has started, so this is the car of the run
    // and not one from an earlier scene.
    Carcontroller* car = CarManager::Instance->myCar.get();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->carIndex, v.car);
    EXPECT_EQ(catalogue()->getCurrentCar(), catalogue()->GetCar(v.car, v.type));
    ASSERT_TRUE(car->truck && car->truck->rb);
    rut::Rigidbody& body = *car->truck->rb;
    Vector2 c;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(*engine->findObject("SteeringWheel"), c));
    // No matching Up is queued, so the finger rests on the steering wheel through all the frames
    // that follow. That hold is what keeps the truck driving.
    rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, c});
    // Starts at 1, the largest value the y of a unit up vector can have, so the first tilted frame
    // already lowers it.
    float minUp = 1;
    // 180 frames of a sixtieth of a second make three seconds of game time.
    for (int i = 0; i < 3 * 60; ++i) {
        engine->frame(1.0 / 60);
        Vector3 p = body.position();
        // A NaN or an infinity in one coordinate makes the sum non-finite too, so a single test
        // covers all three. Stopping at once names the frame where the physics first broke down.
        ASSERT_TRUE(std::isfinite(p.x + p.y + p.z)) << "frame " << i;
        minUp = std::min(minUp, body.transform().up().y);
    }
    EXPECT_GT(body.velocity().magnitude(), 3.0f);
    // Checked over the whole drive, so a truck that tips and rights itself fails as well. An up
    // value of 0.9 is a tilt of about 26 degrees.
    EXPECT_GT(minUp, 0.9f) << "the body stays upright";
    EXPECT_GT(body.transform().up().y, 0.9f);
}

// Makes one test per entry, seven in all, with the indices in the name: the last one ends in
// /Car2Type2, which lets a single variant be picked with a filter.
INSTANTIATE_TEST_SUITE_P(garage, garageContentDriving, testing::ValuesIn(kVariants), variantName);

}  // namespace
