#pragma once
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/core/Event.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

class Level;
class MainManager;

// Records the player's drive of one level as the rival's clip. When the level starts it puts an
// AIRecorder on the rival, so the rival's car and wheels copy the player's car at every physics
// step, stops the rival's own playback, and from the tap to start samples the rival's parts at the
// clip's frame rate. A won run writes the clip and asks the engine to quit; a lost one writes nothing.
class RivalRecorder {
public:
    static constexpr float kFrameRate = 10;
    // The rival's wheels, named alike on both cars: "Car/Wheels/<corner>" on the rival and
    // "<corner>Knuckle" on the player's car, whose knuckles steer and ride the suspension but do
    // not spin.
    static constexpr const char* kCorners[] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};

    explicit RivalRecorder(std::string outFile);
    ~RivalRecorder();
    RivalRecorder(const RivalRecorder&) = delete;
    RivalRecorder& operator=(const RivalRecorder&) = delete;

    // Call after every frame.
    void afterFrame();
    // True once the run has ended one way or the other; nothing more is recorded.
    bool done() const { return state_ == State::Written || state_ == State::Failed; }
    // Call when the run loop stops: says on standard error why no clip was written, if none was,
    // and returns the exit code (0 only when the clip was written).
    int finish();

    // The clip as written: keys on their own lines, floats in their shortest exact form.
    static std::string toJson(const rut::AnimationClip& clip);
    // Writes `text` to `path` through a temporary file beside it, so a reader never sees half a clip.
    static bool writeAtomically(const std::string& path, const std::string& text, std::string& error);

private:
    enum class State { WaitingForLevel, Armed, Recording, Written, Failed };
    struct Track {
        std::string path;                 // below the rival's animator
        rut::Ref<rut::Transform> part;    // the rival's part
        rut::Ref<rut::Transform> source;  // where it copies the player's car from
    };

    void onLevelStart(Level* level);
    void wire(Level& level);
    void sample(float time);
    void fail(const std::string& why);
    void write();

    std::string outFile_;
    State state_ = State::WaitingForLevel;
    rut::Event<Level*>::Token startToken_ = 0;
    rut::Event<Level*>::Token completeToken_ = 0;
    rut::Event<Level*>::Token failToken_ = 0;
    rut::Ref<MainManager> mainManager_;
    rut::Ref<Level> level_;
    rut::Ref<rut::Animator> animator_;
    std::vector<Track> tracks_;
    std::string sceneName_;
    double startTime_ = 0;
    double endTime_ = -1;  // game time of the win
    int nextKey_ = 0;
    bool won_ = false;
    std::string failure_;
    rut::AnimationClip clip_;
};
