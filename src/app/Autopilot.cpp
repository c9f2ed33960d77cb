#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/TestAdOverlay.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/core/Mathf.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UISystem.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"
#include "vehicle/SteerNew.h"

using rut::PointerInput;
using rut::Vector2;
using rut::Vector3;

namespace {

// Its own fingers, so a script's pointer (id 0) acting in the same run is not disturbed: one holds
// the wheel, the other taps buttons.
constexpr int kFinger = 9;
constexpr int kTapFinger = 10;
constexpr float kDegrees = 57.29578f;
// How far ahead on the spline the driver aims, in world units.
constexpr float kLookAhead = 12.0f;
// Wheel degrees per degree of yaw error, and the most the driver turns the wheel.
constexpr float kSteerGain = 3.0f;
constexpr float kSteerLimitShare = 0.75f;
// A finger turns a wheel only so fast.
constexpr float kMaxTurnPerFrame = 45.0f;
// A button is tapped once it has been on screen this long, as a player would read it first.
constexpr double kReadDelay = 0.5;
// Nose up this steeply and slow, the truck is about to go over backwards: the gas comes off until
// the nose is down to the second figure.
constexpr float kTipPitch = 0.77f;  // sine of 50 degrees
constexpr float kSafePitch = 0.5f;  // sine of 30 degrees
constexpr int kTipKmh = 12;
// Half a degree either side of straight up or down, where the wheel's unsigned angle is continuous.
constexpr float kSideStep = 0.5f;

struct Seen {
    rut::SceneObject* tapToStart = nullptr;
    rut::SceneObject* wheel = nullptr;
    rut::SceneObject* winPanel = nullptr;
    rut::SceneObject* continueButton = nullptr;
    rut::SceneObject* failPanel = nullptr;
    rut::SceneObject* claimButton = nullptr;
};

const char* const kWatched[] = {"TapToStartButton", "SteeringWheel", "WinPanel",         "ContinueButton",
                                "FailPanel",        "ClaimButton",   "TestAdCloseButton"};
constexpr size_t kWatchedCount = sizeof kWatched / sizeof kWatched[0];
// Objects may be renamed without being created; a walk this often catches that.
constexpr int kRewalkFrames = 60;

// The objects bearing the names the driver looks for, in scene order, found by walking the scenes
// only when objects came or moved (or now and then): a walk compares every object's name.
struct NameIndex {
    std::vector<rut::Ref<rut::SceneObject>> named[kWatchedCount];
    const rut::Engine* engine = nullptr;
    uint64_t seenChange = 0;
    int walkedAt = 0;

    void refresh() {
        rut::Engine& e = rut::Engine::current();
        const int frame = e.time().frameCount;
        if (&e == engine && e.objectsChanged() == seenChange && frame >= walkedAt &&
            frame - walkedAt < kRewalkFrames)
            return;
        engine = &e;
        seenChange = e.objectsChanged();
        walkedAt = frame;
        for (auto& v : named) v.clear();
        e.forEachObject([&](rut::SceneObject& o) {
            for (size_t i = 0; i < kWatchedCount; ++i)
                if (o.name == kWatched[i]) named[i].emplace_back(&o);
        });
    }
    // The first visible object of that name.
    rut::SceneObject* visible(size_t i) const {
        for (const auto& r : named[i])
            if (r && r->name == kWatched[i] && rut::UISystem::isVisibleUI(*r)) return r.get();
        return nullptr;
    }
    rut::SceneObject* visible(const char* name) const {
        for (size_t i = 0; i < kWatchedCount; ++i)
            if (std::string_view(kWatched[i]) == name) return visible(i);
        return nullptr;
    }
};

NameIndex& names() {
    static NameIndex index;
    return index;
}

Seen lookAround() {
    NameIndex& n = names();
    n.refresh();
    Seen s;
    s.tapToStart = n.visible(size_t{0});
    s.wheel = n.visible(size_t{1});
    s.winPanel = n.visible(size_t{2});
    s.continueButton = n.visible(size_t{3});
    s.failPanel = n.visible(size_t{4});
    s.claimButton = n.visible(size_t{5});
    return s;
}

double now() { return rut::Engine::current().time().time; }

// The signed angle in degrees from `forward` to `toward` seen from above, positive to the right.
float yawError(const Vector3& forward, const Vector3& toward) {
    const float cross = forward.z * toward.x - forward.x * toward.z;
    const float dot = forward.x * toward.x + forward.z * toward.z;
    if (std::fabs(cross) < 1e-6f && std::fabs(dot) < 1e-6f) return 0.0f;
    return std::atan2(cross, dot) * kDegrees;
}

}  // namespace

std::string Autopilot::progressLine(const RunReport& r) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "run %d  %s  %-4s  time %.1f s  fuel %d%%  coins %d", r.run,
                  r.scene.c_str(), r.won ? "won" : "lost", r.time,
                  static_cast<int>(std::lround(r.fuelShare * 100.0f)), r.coins);
    std::string line = buf;
    if (r.hasRival) {
        std::snprintf(buf, sizeof buf, "  rival %.0f/%.0f m", r.rivalDistance, r.courseLength);
        line += buf;
    }
    return line;
}

std::string Autopilot::summaryLine() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "one pass: %d runs for %d levels, %d won, %d lost, %d coins", runs_,
                  levels_, won_, runs_ - won_, PrefManager::money());
    return buf;
}

Vector2 Autopilot::fingerAt(const Vector2& center, float radius, float angle) {
    const float a = angle / kDegrees;
    return {center.x + radius * std::sin(a), center.y - radius * std::cos(a)};
}

std::vector<float> Autopilot::fingerPath(float from, float to) {
    std::vector<float> path;
    if (to == from) return path;
    const float dir = to > from ? 1.0f : -1.0f;
    // Straight up and straight down are the multiples of 180 degrees: the first one ahead.
    float line =
        dir > 0 ? std::floor(from / 180.0f + 1.0f) * 180.0f : std::ceil(from / 180.0f - 1.0f) * 180.0f;
    while ((to - line) * dir > kSideStep) {
        path.push_back(line - dir * kSideStep);
        path.push_back(line + dir * kSideStep);
        line += dir * 180.0f;
    }
    // An aim on the line itself stops just short of it.
    path.push_back((line - to) * dir < kSideStep ? line - dir * kSideStep : to);
    return path;
}

float Autopilot::wantedWheelAngle(float yawErrorDeg, float maxAngle) {
    const float limit = maxAngle * kSteerLimitShare;
    return rut::Mathf::clamp(yawErrorDeg * kSteerGain, -limit, limit);
}

bool Autopilot::click(const char* name) {
    names().refresh();
    rut::SceneObject* target = names().visible(name);
    Vector2 p;
    if (!target || !rut::UISystem::screenCenterOf(*target, p)) return false;
    rut::Input::queuePointer({PointerInput::Kind::Down, kTapFinger, p});
    rut::Input::queuePointer({PointerInput::Kind::Up, kTapFinger, p});
    lastTap_ = now();
    return true;
}

void Autopilot::release() {
    if (phase_ != Phase::Holding) return;
    rut::Input::queuePointer({PointerInput::Kind::Up, kFinger, finger_});
    phase_ = Phase::Idle;
}

void Autopilot::beforeFrame() {
    // A test ad covers the screen: nothing under it can be touched. Headless it ends by itself;
    // in a window the driver closes it once it has run its length, as a player would.
    if (TestAdOverlay::covering()) {
        if (TestAdOverlay::finishedShowing() && now() - lastTap_ > kReadDelay) click("TestAdCloseButton");
        return;
    }
    const Seen seen = lookAround();
    MainManager* mm = MainManager::instance.get();
    const bool playing = mm && mm->gameStarted;
    if (mm) levels_ = static_cast<int>(mm->levelList.size());

    if (playing) {
        // The figures of the run so far; they stand still once it ends.
        if (!wasPlaying_) {
            endSeenAt_ = -1;
            endTaken_ = false;
        }
        current_.scene = rut::Engine::current().activeScene().name();
        current_.time = mm->GameTime;
        if (Level* lv = mm->currentLevel.get()) {
            const float allowance =
                lv->fuelTimeMax +
                static_cast<float>(PrefManager::GetFuelMultiplierForLevel(PrefManager::level()));
            current_.fuelShare = allowance > 0 ? lv->fuelTime / allowance : 1.0f;
            current_.hasRival = static_cast<bool>(lv->enemyCar) && static_cast<bool>(lv->spline);
            if (current_.hasRival) {
                current_.courseLength = lv->spline->length();
                current_.rivalDistance =
                    lv->spline->project(lv->enemyCar->transform().position()) * current_.courseLength;
            }
        }
        if (UIManager* ui = UIManager::Instance.get()) current_.coins = ui->totalCoin;
    }
    wasPlaying_ = playing;

    // The finger stays on the wheel through the end screens and comes up once that wheel is gone:
    // lifting it from a hidden wheel would spring back a wheel that is not there.
    if (phase_ == Phase::Holding && !held_) release();
    if (phase_ == Phase::Holding && playing && seen.wheel && tipping()) {
        release();
        easing_ = true;
    }
    if (easing_ && !tipping()) easing_ = false;

    if (seen.tapToStart) {
        if (now() - lastTap_ > kReadDelay) click("TapToStartButton");
    } else if (phase_ == Phase::Idle && playing && seen.wheel && !easing_) {
        // Put the finger down on the wheel's mark (its top while straight); holding it is the gas.
        Vector2 center;
        if (rut::UISystem::screenCenterOf(*seen.wheel, center)) {
            auto* sw = seen.wheel->getComponent<SteerNew>();
            fingerAngle_ = std::remainder(sw ? sw->wheelAngle : 0.0f, 360.0f);
            if (std::fabs(std::remainder(fingerAngle_, 180.0f)) < kSideStep) fingerAngle_ += 2 * kSideStep;
            rut::Canvas* canvas = rut::canvasOf(*seen.wheel);
            auto* rt = seen.wheel->getComponent<rut::RectTransform>();
            const float half = canvas && rt ? 0.5f * canvas->scaleFactor() *
                                                  std::min(rt->worldRect().width, rt->worldRect().height)
                                            : 60.0f;
            // Outside the 20-pixel circle where the wheel ignores the finger, well inside the image.
            radius_ = std::clamp(0.6f * half, std::min(30.0f, 0.9f * half), 0.9f * half);
            center_ = center;
            finger_ = fingerAt(center_, radius_, fingerAngle_);
            rut::Input::queuePointer({PointerInput::Kind::Down, kFinger, finger_});
            held_ = rut::Ref<SteerNew>(sw);
            phase_ = Phase::Holding;
        }
    } else if (phase_ == Phase::Holding && playing && seen.wheel) {
        steer(*seen.wheel);
    }

    watchEnd(seen.winPanel, seen.failPanel, seen.continueButton, seen.claimButton);
}

bool Autopilot::tipping() const {
    MainManager* mm = MainManager::instance.get();
    CarManager* cm = CarManager::Instance.get();
    if (!mm || !cm || !cm->carPosition) return false;
    const float noseUp = cm->carPosition->forward().y;
    return easing_ ? noseUp > kSafePitch : noseUp > kTipPitch && mm->carKMH < kTipKmh;
}

void Autopilot::steer(rut::SceneObject& wheelObject) {
    auto* sw = wheelObject.getComponent<SteerNew>();
    MainManager* mm = MainManager::instance.get();
    CarManager* cm = CarManager::Instance.get();
    if (!sw || !mm) return;
    float wanted = 0;
    Level* lv = mm->currentLevel.get();
    if (lv && lv->spline && cm && cm->carPosition) {
        const rut::Transform& car = *cm->carPosition;
        const rut::SplineComputer& spline = *lv->spline;
        const Vector3 at = car.position();
        const float length = spline.length();
        const float percent = spline.project(at);
        Vector3 aim;
        if (length <= 0) {
            aim = at + car.forward();
        } else {
            const float ahead = percent + kLookAhead / length;
            if (ahead <= 1.0f) {
                aim = spline.evaluatePosition(ahead);
            } else {
                // Past the end, straight on along the spline's last direction.
                const rut::SplineSample end = spline.evaluate(1.0f);
                aim = end.position + end.forward * ((ahead - 1.0f) * length);
            }
        }
        wanted = wantedWheelAngle(yawError(car.forward(), aim - at), sw->maxAngle);
    }
    const float turn = std::clamp(wanted - sw->wheelAngle, -kMaxTurnPerFrame, kMaxTurnPerFrame);
    if (std::fabs(turn) < 0.5f) return;
    for (float a : fingerPath(fingerAngle_, fingerAngle_ + turn)) {
        finger_ = fingerAt(center_, radius_, a);
        fingerAngle_ = a;
        rut::Input::queuePointer({PointerInput::Kind::Move, kFinger, finger_});
    }
    // Kept near zero so the angle never grows without bound as the finger circles.
    fingerAngle_ = std::remainder(fingerAngle_, 360.0f);
}

void Autopilot::watchEnd(bool winShows, bool failShows, bool continueShows, bool claimShows) {
    if (!(winShows || failShows) || wasPlaying_) return;
    if (endSeenAt_ < 0) {
        endSeenAt_ = now();
        current_.run = ++runs_;
        current_.won = winShows;
        if (winShows) ++won_;
        std::cout << progressLine(current_) << std::endl;
    }
    if (endTaken_ || now() - endSeenAt_ < kReadDelay) return;
    // The leaderboard page of later wins goes on by itself.
    if (winShows && continueShows) endTaken_ = click("ContinueButton");
    if (!winShows && claimShows) endTaken_ = click("ClaimButton");
}
