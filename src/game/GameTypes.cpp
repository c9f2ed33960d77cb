/*
 * Makes the game's components known to the type registry and sets up the physics world's collision
 * and solver rules. Platform types go in first, then the game's own, some one by one and some
 * through group functions that keep their headers out of here. makeGameEngine calls
 * registerGameTypes before it creates the engine, and configurePhysics on the world it has just
 * added, if the setup asks for physics.
 */
#include "game/GameTypes.h"

#include "course/AINameAndCountry.h"
#include "course/CourseTypes.h"
#include "course/RivalTypes.h"
#include "course/Target.h"
#include "game/Level.h"
#include "game/LevelManager.h"
#include "game/MainManager.h"
#include "garage/CarContainer.h"
#include "garage/GarageTypes.h"
#include "league/GG_Leaderboard.h"
#include "league/GG_LeagueAreaOpener.h"
#include "league/LeagueList.h"
#include "league/LeagueScreen.h"
#include "platform/anim/Animator.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/indicator/OffScreenIndicator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/spline/SplineComputer.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/RankPopup.h"
#include "platform/ui/UISystem.h"
#include "platform/video/VideoPlayer.h"
#include "services/Analytics.h"
#include "services/ServicesBootstrap.h"
#include "ui/Confetti.h"
#include "ui/CountUp.h"
#include "ui/FxBurst.h"
#include "ui/HapticMngr.h"
#include "ui/MultiplierManager.h"
#include "ui/PauseMenu.h"
#include "ui/PopIn.h"
#include "ui/RemoteBundleInitializer.h"
#include "ui/RenderScaleUI.h"
#include "ui/ShowroomFraming.h"
#include "ui/SoundMngr.h"
#include "ui/SteerHint.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/Gear.h"
#include "vehicle/KeyboardDriving.h"
#include "vehicle/MainCarSelector.h"
#include "vehicle/MonsterTruckController.h"
#include "vehicle/SteerNew.h"
#include "vehicle/Steering.h"
#include "vehicle/TruckFx.h"
#include "vehicle/WheelCameraTypes.h"

// Runs for every engine made with a usable scene list, so a process that starts several engines
// comes through here several times; whatever is added must bear being repeated.
void registerGameTypes() {
    rut::registerUITypes();
    rut::registerFxTypes();
    rut::registerAnimTypes();
    rut::registerTweenTypes();
    rut::registerSplineTypes();
    rut::registerPhysicsTypes();
    rut::registerIndicatorTypes();
    rut::registerVideoTypes();
    rut::TypeRegistry::instance().add<rut::RankPopup>();
    // The same shared registry that the line above adds to, so direct adds and the group
    // functions' types are meant to end up together.
    auto& r = rut::TypeRegistry::instance();
    r.add<MainManager>();
    r.add<Level>();
    r.add<LevelManager>();
    r.add<UIManager>();
    r.add<CarManager>();
    r.add<Carcontroller>();
    r.add<AINameAndCountry>();
    r.add<Analytics>();
    r.add<EInitialize>();
    Pelicorn::ServicesBootstrap::RegisterTypes();
    r.add<MonsterTruckController>();
    r.add<SuspensionJoints>();
    r.add<ResetVehicle>();
    r.add<SteerNew>();
    r.add<Gear>();
    r.add<Steering>();
    r.add<SteeringEvents>();
    r.add<TouchController>();
    r.add<MainCarSelector>();
    r.add<test>();
    r.add<TireItem>();
    r.add<CarClass_G>();
    r.add<WheelClass_G>();
    // A new hazard, breakable or pickup belongs in this group's own function; the finish, Target,
    // is added separately below.
    registerCourseTypes();
    registerRivalTypes();
    registerWheelCameraTypes();
    registerGarageTypes();
    r.add<Target>();
    r.add<MyStaticMB>();
    r.add<SettingsUI>();
    r.add<RemoteBundleInitializer>();
    r.add<MultiplierManager>();
    r.add<GG_Leaderboard>();
    r.add<GG_LeagueAreaOpener>();
    r.add<LeagueList>();
    r.add<LeagueScreen>();
    r.add<SoundSettingsUI>();
    r.add<MusicLoop>();
    r.add<SteerHint>();
    r.add<PauseMenu>();
    r.add<PauseOpener>();
    r.add<ShowroomFraming>();
    r.add<KeyboardDriving>();
    r.add<RenderScaleUI>();
    r.add<PopIn>();
    r.add<CountUp>();
    r.add<Confetti>();
    r.add<FxBurst>();
    r.add<TruckFx>();
    SoundMngr::install();
}

// Works on the world it is given, so a second world needs its own call. The layer rule reaches
// beyond the car: pieces of a broken tree that join the car layer stop colliding with the car and
// with one another.
void configurePhysics(rut::PhysicsWorld& world) {
    // The car's own colliders never touch each other: a rig whose parts collide tears itself apart.
    world.ignoreLayerCollision(kCarLayer, kCarLayer);
    // Hinge limits go soft under load with fewer iterations, and the wheels' grip on the ground
    // (a straight line, a circle at full lock, the water and mud) needs as many for the contacts.
    world.setSolverIterations(30);
    // Joints have a count of their own, apart from the contacts' count above: the hinge limits
    // depend on this one and the wheels' grip on the other, so lowering either softens its own
    // part.
    world.setJointSolverIterations(30);
}
