/*
 * Checks the rival's playback pace, the copying of part placements and the random draws of name
 * and flag. The pace tests first store the level, the fail multiplier and the marker positions,
 * then create a rival and read its start and running pace through paces(); the table-driven ones
 * destroy it before the next case. The recorder and name tests build their component directly and
 * compare what it did with the input.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "course/AINameAndCountry.h"
#include "course/AIRecorder.h"
#include "course/AiController.h"
#include "game/PrefManager.h"
#include "platform/core/Random.h"
#include "rival/RivalFixture.h"

namespace rival {
namespace {

using rivalPace = RivalTest;
using rivalRecorder = RivalTest;
using rivalNames = RivalTest;

// The cases fit two straight lines that stop rising at level 22: the start goes from 0.8 to 1.2,
// the running pace from 0.5 to 1.0. Level 11 is half way, so 0.8 + 0.2 = 1.0 and 0.5 + 0.25 =
// 0.75; level 40 gets the values of level 22.
TEST_F(rivalPace, StartsAtTheLevelPaceAndDropsToTheRunningPaceAtTheFirstCheck) {
    struct Case {
        int level;
        float start, running;
    };
    for (const Case& c :
         {Case{0, 0.8f, 0.5f}, Case{11, 1.0f, 0.75f}, Case{22, 1.2f, 1.0f}, Case{40, 1.2f, 1.0f}}) {
        SCOPED_TRACE(c.level);
        PrefManager::setLevel(c.level);
        AiController& ai = rival();
        auto [start, running] = paces(ai);
        EXPECT_FLOAT_EQ(start, c.start);
        EXPECT_FLOAT_EQ(running, c.running);
        EXPECT_FLOAT_EQ(ai.mySpeed, c.running);
        rut::destroy(ai.object());
    }
}

// The numbers fit a finish at z = 100, with the rival 50 short of it. A player 20 aside is about
// 53.9 away and so farther; one at z = 150 is 100 from the rival, but exactly as near the finish,
// and a tie does not count as a lead.
TEST_F(rivalPace, CatchesUpOnlyWhenThePlayerLeadsByMoreThan18AndIsStrictlyNearerTheFinish) {
    // At level 22 the running pace is 1.0, which sets it clearly apart from the catch-up pace of
    // 1.6.
    PrefManager::setLevel(22);
    enemy->transform().setPosition({0, 0, 50});
    struct Case {
        const char* what;
        Vector3 me;
        float pace;
    };
    for (const Case& c :
         {Case{"20 ahead", {0, 0, 70}, 1.6f}, Case{"20 behind", {0, 0, 30}, 1.0f},
          Case{"exactly 18 ahead", {0, 0, 68}, 1.0f}, Case{"just over 18 ahead", {0, 0, 68.01f}, 1.6f},
          Case{"20 aside, farther from the finish", {20, 0, 50}, 1.0f},
          Case{"as near the finish, beyond it", {0, 0, 150}, 1.0f}}) {
        SCOPED_TRACE(c.what);
        me->transform().setPosition(c.me);
        AiController& ai = rival();
        EXPECT_FLOAT_EQ(paces(ai).second, c.pace);
        rut::destroy(ai.object());
    }
}

// The multiplier is applied to what the animator plays, while mySpeed keeps the pace before it:
// 0.6 x 1.6 = 0.96 and 0.6 x 1.0 = 0.6. The start pace stays at the 1.2 of level 22.
TEST_F(rivalPace, FailMultiplierSlowsThePlaybackButNotTheChosenPaceOrTheStart) {
    PrefManager::setLevel(22);
    enemy->transform().setPosition({0, 0, 50});
    struct Case {
        float multiplier;
        Vector3 me;
        float played, chosen;
    };
    for (const Case& c : {Case{0.6f, {0, 0, 70}, 0.96f, 1.6f}, Case{0.6f, {0, 0, 30}, 0.6f, 1.0f},
                          Case{1.0f, {0, 0, 70}, 1.6f, 1.6f}}) {
        SCOPED_TRACE(c.multiplier);
        PrefManager::setFailMultiplier(c.multiplier);
        me->transform().setPosition(c.me);
        AiController& ai = rival();
        auto [start, running] = paces(ai);
        EXPECT_FLOAT_EQ(start, 1.2f);
        EXPECT_FLOAT_EQ(running, c.played);
        EXPECT_FLOAT_EQ(ai.mySpeed, c.chosen);
        rut::destroy(ai.object());
    }
}

// Takes away first the player's car marker, then the whole manager. Both times the pace check has
// to fall back on the 0.75 of level 11 without logging an error.
TEST_F(rivalPace, WithoutTheMarkersTheLevelPaceHolds) {
    PrefManager::setLevel(11);
    level->myCar.reset();  // before the race starts the level has not found its markers yet
    AiController& ai = rival();
    EXPECT_FLOAT_EQ(paces(ai).second, 0.75f);
    MainManager::instance.reset();
    // Stops just short of the next check, so the single frame after it is the one that meets the
    // missing manager.
    runToBeforeCheck();
    frames(1);
    EXPECT_FLOAT_EQ(ai.mAnimator->speed, 0.75f);
    EXPECT_TRUE(errors.empty());
}

// Five sources face three rival parts, so the shorter list sets how many are copied. The two cars
// stand and turn differently, so copying local instead of world placements would show up as a
// mismatch.
TEST_F(rivalRecorder, CopiesTheWorldPlacementOfExactlyTheFirstEntriesWhileOn) {
    SceneObject& playerCar = SceneObject::create("PlayerCar");
    playerCar.transform().setPosition({5, 1, 40});
    SceneObject& rivalCar = SceneObject::create("RivalCar");
    rivalCar.transform().setPosition({3, 0, 0});
    rivalCar.transform().setRotation(Quaternion::euler(0, 30, 0));
    auto& rec = rivalCar.addComponent<AIRecorder>();
    std::vector<SceneObject*> src, dst;
    for (int i = 0; i < 5; ++i) {
        SceneObject& s = SceneObject::create("Part" + std::to_string(i), &playerCar.transform());
        // Part i ends up at world {5 + i, 1.5, 40}, which makes the last one {9, 1.5, 40}, the
        // value checked at the end.
        s.transform().setLocalPosition({static_cast<float>(i), 0.5f, 0});
        s.transform().setLocalRotation(Quaternion::euler(0, 0, 10.0f * static_cast<float>(i)));
        rec.meObjs.emplace_back(&s.transform());
        src.push_back(&s);
    }
    for (int i = 0; i < 3; ++i) {
        SceneObject& d = SceneObject::create("RivalPart" + std::to_string(i), &rivalCar.transform());
        rec.AiObjs.emplace_back(&d.transform());
        dst.push_back(&d);
    }
    frames(3);
    for (auto* d : dst) expectNear(d->transform().localPosition(), {0, 0, 0});  // off: untouched

    rec.recorder = true;
    // One frame after switching on has to be enough for the whole copy.
    engine.frame(0.02);
    for (size_t i = 0; i < dst.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(dst[i]->transform().position(), src[i]->transform().position(), 1e-3f);
        EXPECT_LT(Quaternion::angle(dst[i]->transform().rotation(), src[i]->transform().rotation()), 0.05f);
    }
    // The sources beyond the rival's parts are only read, never moved.
    expectNear(src[4]->transform().position(), {9, 1.5f, 40});
    EXPECT_TRUE(errors.empty());
}

// Index 0 has a source and is copied; index 1 has none, so B stays at the origin. Ten frames must
// give one error line, not ten.
TEST_F(rivalRecorder, MorePartsThanSourcesCopiesWhatItCanAndSaysSoOnce) {
    auto& rec = SceneObject::create("RivalCar").addComponent<AIRecorder>();
    SceneObject& s = SceneObject::create("Source");
    s.transform().setPosition({1, 2, 3});
    rec.meObjs.emplace_back(&s.transform());
    SceneObject& a = SceneObject::create("A");
    SceneObject& b = SceneObject::create("B");
    rec.AiObjs = {rut::Ref<rut::Transform>(&a.transform()), rut::Ref<rut::Transform>(&b.transform())};
    rec.recorder = true;
    frames(10);
    expectNear(a.transform().position(), {1, 2, 3});
    expectNear(b.transform().position(), {0, 0, 0});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("2 rival parts but only 1 source parts"), std::string::npos) << errors[0];
}

// A space after a comma stays part of the name, as in " Can". With three names each should come up
// about 1000 times in 3000 draws, and 850 to 1150 passes.
TEST_F(rivalNames, NamesSplitAtEveryCommaAndDrawEvenly) {
    auto& names = SceneObject::create("Names").addComponent<AINameAndCountry>();
    // A fixed seed repeats the same draws on each run, so the tolerance cannot fail by chance now
    // and then.
    rut::Random::initState(7);
    struct Case {
        std::string names;
        std::set<std::string> drawn;
    };
    for (const Case& c : {Case{"Ali,Veli,Can", {"Ali", "Veli", "Can"}}, Case{"Ali,,Can", {"Ali", "", "Can"}},
                          Case{"Ali, Can", {"Ali", " Can"}}, Case{"Solo", {"Solo"}}, Case{"", {""}}}) {
        SCOPED_TRACE(c.names);
        names.names = c.names;
        std::map<std::string, int> counts;
        const int draws = 3000;
        for (int i = 0; i < draws; ++i) ++counts[names.getRandomName()];
        std::set<std::string> drawn;
        for (auto& [n, k] : counts) {
            drawn.insert(n);
            const double share = static_cast<double>(k) / draws;
            EXPECT_NEAR(share, 1.0 / static_cast<double>(c.drawn.size()), 0.05) << "'" << n << "'";
        }
        // The loop above sees just the names that came up; comparing the sets also catches one
        // that was not drawn at all.
        EXPECT_EQ(drawn, c.drawn);
    }
}

// Two names and three flags give six pairs, each expected about 1000 times in 6000 draws. If the
// flag followed from the name, some pairs would be missing and the size check would fail.
TEST_F(rivalNames, FlagsDrawEvenlyAndApartFromTheName) {
    auto& names = SceneObject::create("Names").addComponent<AINameAndCountry>();
    names.names = "Ali,Veli";
    for (const char* f : {"tr", "de", "br"}) names.flags.push_back(rut::Sprite{"", f, rut::Color::white()});
    rut::Random::initState(11);
    std::map<std::pair<std::string, std::string>, int> pairs;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        std::string name = names.getRandomName();
        ++pairs[{name, names.getRandomFlag().name}];
    }
    // Every name comes with every flag about equally often: the two draws are independent.
    ASSERT_EQ(pairs.size(), 6u);
    for (auto& [pair, k] : pairs)
        EXPECT_NEAR(static_cast<double>(k) / draws, 1.0 / 6.0, 0.03) << pair.first << " " << pair.second;
}

}  // namespace
}  // namespace rival
