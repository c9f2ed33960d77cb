/*
 * Turns one driven level into an animation clip file, moved along by level notices and by a call
 * to afterFrame() after each frame. A level start runs wire(), which pairs the rival's parts with
 * pivots on the player's car and puts a mirror on the rival. After the tap to start, afterFrame()
 * samples those parts at fixed clip times until a win lets write() save the clip. state_ steers
 * all this and ends as written or failed, and both ends ask the engine to quit. tracks_ and
 * clip_.tracks are matched by index, so they must keep the same length and order.
 */
#include "app/RivalRecorder.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "course/AIRecorder.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/core/Compat.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

using rut::Quaternion;
using rut::Transform;
using rut::Vector3;

namespace {

double gameTimeNow() { return rut::Engine::current().time().time; }

void appendFloat(std::string& out, float v) {
    // Negative zero compares equal to zero, so the assignment swaps it for plain 0.
    if (v == 0) v = 0;  // no "-0" in the file
    char buf[32];
    auto r = rut::floatToChars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A point under `source` that sits, in the player's car, where `part` sits in the rival's car: the
// player's body is not at its car's origin, and the rival's wheel visuals are turned to lie on their
// side. Both cars are at rest in their template poses when the level starts, so the offsets hold.
Transform& pivotFor(Transform& source, const Transform& part, const Transform& rivalCar,
                    const Transform& car) {
    // The part's pose is expressed relative to the rival's car, then rebuilt on the player's: a
    // part 1 unit along the rival car's own x axis gets a pivot 1 unit along the player car's x
    // axis, whichever way each car faces. As a child of `source`, the pivot then moves with it.
    const Quaternion rivalInv = Quaternion::inverse(rivalCar.rotation());
    const Vector3 relPos = rivalInv * (part.position() - rivalCar.position());
    const Quaternion relRot = rivalInv * part.rotation();
    rut::SceneObject& pivot = rut::SceneObject::create("RivalRecorderPivot", &source);
    pivot.transform().setPositionAndRotation(car.position() + car.rotation() * relPos,
                                             car.rotation() * relRot);
    return pivot.transform();
}

}  // namespace

RivalRecorder::RivalRecorder(std::string outFile) : outFile_(std::move(outFile)) {
    clip_.frameRate = kFrameRate;
    // The handlers capture `this`, so they must come off before the object goes; the destructor
    // removes them by token.
    startToken_ = MainManager::OnLevelStart.add([this](Level* lv) { onLevelStart(lv); });
    completeToken_ = MainManager::OnLevelComplete.add([this](Level* lv) {
        // A win in another level, or before recording began, is ignored. Only the fact and the
        // time are noted here, because afterFrame() may still have to take a last key that covers
        // the finish.
        if (lv == level_.get() && state_ == State::Recording) {
            won_ = true;
            endTime_ = gameTimeNow();
        }
    });
}

RivalRecorder::~RivalRecorder() {
    MainManager::OnLevelStart.remove(startToken_);
    MainManager::OnLevelComplete.remove(completeToken_);
    // mainManager_ is empty when wiring never reached the fail notice, and then there is no
    // handler to remove.
    if (MainManager* mm = mainManager_.get()) mm->OnLevelFail.remove(failToken_);
}

void RivalRecorder::onLevelStart(Level* lv) {
    // One level per recording: the first that starts.
    if (state_ != State::WaitingForLevel || !lv) return;
    wire(*lv);
}

void RivalRecorder::wire(Level& lv) {
    level_ = rut::Ref<Level>(&lv);
    sceneName_ = lv.object().scene() ? lv.object().scene()->name() : lv.object().name;
    CarManager* cm = CarManager::Instance.get();
    Carcontroller* car = cm ? cm->myCar.get() : nullptr;
    Transform* body = cm ? cm->carPosition.get() : nullptr;
    if (!car || !body) return fail("the level placed no player car to record");
    rut::Animator* anim =
        lv.aiCarTransform ? lv.aiCarTransform->object().getComponentInChildren<rut::Animator>(true) : nullptr;
    if (!anim) return fail("the level has no rival with an animator to record onto");
    Transform* rivalCar = anim->transform().find("Car");
    if (!rivalCar) return fail("the rival '" + anim->object().name + "' has no 'Car' below it");

    // The rival's own drive would fight the mirror; it starts (and would play) on the next frame.
    anim->playOnStart = false;
    anim->stop();
    animator_ = rut::Ref<rut::Animator>(anim);

    // The rival's car is passed as both the part and the frame, so its offset is zero: the pivot
    // lands on the root of the player's car but hangs from `body` and follows it.
    const Transform& root = car->transform();
    tracks_.push_back({"Car", rut::Ref<Transform>(rivalCar),
                       rut::Ref<Transform>(&pivotFor(*body, *rivalCar, *rivalCar, root))});
    for (const char* corner : kCorners) {
        const std::string path = std::string("Car/Wheels/") + corner;
        Transform* wheel = anim->transform().find(path);
        Transform* knuckle = car->transform().find(std::string(corner) + "Knuckle");
        if (!wheel || !knuckle) {
            rut::Log::diagnostic("RivalRecorder: no '" + path + "' on the rival or no '" + corner +
                                 "Knuckle' on the car; that wheel is not recorded");
            // A missing wheel costs only its own track; the car and the other wheels are still
            // recorded.
            continue;
        }
        tracks_.push_back({path, rut::Ref<Transform>(wheel),
                           rut::Ref<Transform>(&pivotFor(*knuckle, *wheel, *rivalCar, root))});
    }
    // One empty clip track per entry, in the same order, because sample() finds the clip track by
    // the entry's index.
    for (const Track& t : tracks_) clip_.tracks.push_back({t.path, {}, {}, {}});

    // The car first, then its wheels: a wheel's world pose is set after its parent's.
    auto& mirror = anim->object().addComponent<AIRecorder>();
    for (const Track& t : tracks_) {
        mirror.meObjs.push_back(t.source);
        mirror.AiObjs.push_back(t.part);
    }
    mirror.recorder = true;

    // A lost run is told by the fail notice, not by the run flag: both end notices come from routines.
    if (MainManager* mm = MainManager::instance.get()) {
        mainManager_ = rut::Ref<MainManager>(mm);
        failToken_ = mm->OnLevelFail.add([this](Level* l) {
            if (l == level_.get() && (state_ == State::Armed || state_ == State::Recording))
                fail("the run was lost");
        });
    }
    state_ = State::Armed;
}

void RivalRecorder::sample(float time) {
    for (size_t i = 0; i < tracks_.size(); ++i) {
        Transform* part = tracks_[i].part.get();
        if (!part) continue;
        rut::TransformTrack& track = clip_.tracks[i];
        // Keys hold local poses, so a wheel's track carries its motion relative to its parent and
        // not the drive through the world.
        track.position.push_back({time, part->localPosition()});
        Quaternion q = part->localRotation().normalized();
        // q and -q are the same turn; keeping neighbours on one side keeps the file readable.
        if (!track.rotation.empty() && Quaternion::dot(track.rotation.back().value, q) < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        track.rotation.push_back({time, q});
    }
}

void RivalRecorder::afterFrame() {
    if (done() || state_ == State::WaitingForLevel) return;
    if (!level_) return fail("the level was left before the run ended");
    if (animator_ && animator_->isPlaying()) animator_->stop();

    if (state_ == State::Armed) {
        // The tap to start marks the level started; the clip's time 0 is that moment.
        if (!level_->myCar) return;
        startTime_ = gameTimeNow();
        nextKey_ = 0;
        state_ = State::Recording;
    }
    const double elapsed = gameTimeNow() - startTime_;
    // Takes each key that has come due: at 60 frames a second that is one every sixth frame, with
    // key 0 on the frame recording starts. If one frame spanned several key times, each would get
    // the same pose. The small margin allows for rounding in the times.
    while (nextKey_ / kFrameRate <= elapsed + 1e-6) {
        sample(static_cast<float>(nextKey_) / kFrameRate);
        ++nextKey_;
    }
    // The clip ends on the first key at or after the finish, so every key stays on the frame grid.
    if (won_ && (nextKey_ - 1) / kFrameRate >= endTime_ - startTime_ - 1e-6) write();
}

void RivalRecorder::write() {
    // nextKey_ is already one past the last key. For a win 12.34 s after the start, keys 0 to 124
    // are taken, nextKey_ is 125 and the length is 12.4.
    clip_.length = static_cast<float>(nextKey_ - 1) / kFrameRate;
    std::string error;
    // state_ moves on only once the file is in place: fail() does nothing when done() is true, so
    // setting it earlier would lose the write error.
    if (!writeAtomically(outFile_, toJson(clip_), error)) return fail(error);
    state_ = State::Written;
    char buf[96];
    std::snprintf(buf, sizeof buf, "  time %.1f s  frames %d  ", clip_.length, nextKey_);
    std::cout << "rival clip  " << sceneName_ << buf << outFile_ << std::endl;
    rut::Engine::current().requestQuit();
}

void RivalRecorder::fail(const std::string& why) {
    // The first outcome stands; a later failure neither replaces the reason nor undoes a written
    // clip.
    if (done()) return;
    state_ = State::Failed;
    failure_ = why;
    rut::Engine::current().requestQuit();
}

int RivalRecorder::finish() {
    if (state_ == State::Written) return 0;
    // An empty reason means the run loop stopped while this was still waiting, armed or recording.
    std::string why = failure_;
    if (why.empty())
        why = state_ == State::WaitingForLevel ? "no level started" : "the run did not end in the time given";
    std::cerr << "ruttrack: no rival clip written" << (sceneName_.empty() ? "" : " for " + sceneName_) << ": "
              << why << std::endl;
    return 1;
}

std::string RivalRecorder::toJson(const rut::AnimationClip& clip) {
    std::string out = "{\n \"type\": \"AnimationClip\",\n \"frameRate\": ";
    appendFloat(out, clip.frameRate);
    out += ",\n \"length\": ";
    appendFloat(out, clip.length);
    out += ",\n \"tracks\": [";
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const rut::TransformTrack& t = clip.tracks[i];
        out += i ? ",\n  {\n" : "\n  {\n";
        // The path goes in unescaped, so it must hold no quotes or backslashes.
        out += "   \"path\": \"" + t.path + "\",\n   \"position\": [";
        for (size_t k = 0; k < t.position.size(); ++k) {
            const rut::VectorKey& key = t.position[k];
            out += k ? ",\n    [" : "\n    [";
            // A position key becomes a line such as [0.1, 1, 0, 2.5]: time, x, y, z. A comma and a
            // space follow each number, and the resize cuts off the last pair.
            for (float v : {key.time, key.value.x, key.value.y, key.value.z}) {
                appendFloat(out, v);
                out += ", ";
            }
            out.resize(out.size() - 2);
            out += "]";
        }
        out += "\n   ],\n   \"rotation\": [";
        for (size_t k = 0; k < t.rotation.size(); ++k) {
            const rut::RotationKey& key = t.rotation[k];
            out += k ? ",\n    [" : "\n    [";
            for (float v : {key.time, key.value.x, key.value.y, key.value.z, key.value.w}) {
                appendFloat(out, v);
                out += ", ";
            }
            out.resize(out.size() - 2);
            out += "]";
        }
        out += "\n   ]\n  }";
    }
    out += "\n ]\n}\n";
    return out;
}

bool RivalRecorder::writeAtomically(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The temporary file sits in the target's own directory because a rename cannot cross file
    // systems. The process id keeps two runs apart: "out/rival.json" in process 412 goes through
    // "out/.rival.json.tmp412".
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write '" + temp.string() + "': " + std::strerror(errno);
            return false;
        }
        out << text;
        // Closing flushes the buffered text, so a full disk may show only now; the stream is
        // therefore tested after the close and before the rename.
        out.close();
        if (!out) {
            error = "cannot write '" + temp.string() + "': " + std::strerror(errno);
            std::error_code ignore;
            fs::remove(temp, ignore);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot move the clip into place at '" + path + "': " + ec.message();
        std::error_code ignore;
        // Removal gets its own error code, so a failed cleanup does not throw and the rename's
        // message stays in `error`.
        fs::remove(temp, ignore);
        return false;
    }
    return true;
}
