#pragma once
#include <string>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/input/Input.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "vehicle/SteerNew.h"

// A built-in driver that plays the game as a finger would: it taps to start, holds the steering
// wheel (the gas) and turns it by moving the finger around the wheel's centre towards a point
// ahead on the race spline, and takes the end-screen buttons. It only queues pointer events.
class Autopilot {
public:
    // Queues this frame's finger events; call before the frame runs.
    void beforeFrame();

    // The figures of one finished run, for the progress line.
    struct RunReport {
        int run = 0;
        std::string scene;
        bool won = false;
        float time = 0;
        float fuelShare = 0;  // fuel used, as a share of the run's allowance
        int coins = 0;
        bool hasRival = false;
        float rivalDistance = 0;  // how far along the race line the rival was when the run ended
        float courseLength = 0;
    };
    static std::string progressLine(const RunReport& r);

    // Whether the runs taken so far are a whole pass through the play order (one run for each of
    // its levels, replays counted too), the last one's end screen answered.
    bool passDone() const { return levels_ > 0 && runs_ >= levels_ && endTaken_; }
    // The runs finished so far (their end screen shown).
    int runs() const { return runs_; }
    // One line on the runs so far, for the end of a pass.
    std::string summaryLine() const;

    // The finger's place at `angle` degrees clockwise from screen-up, `radius` pixels from the
    // centre (window pixels, y down).
    static rut::Vector2 fingerAt(const rut::Vector2& center, float radius, float angle);
    // The finger angles to pass through to turn the wheel from `from` to `to` degrees. The wheel
    // measures the finger's angle from screen-up without a sign, so a move that crosses straight
    // up or straight down is split just either side of that line, where the unsigned angle is
    // continuous.
    static std::vector<float> fingerPath(float from, float to);
    // The wheel angle wanted for a yaw error (degrees, positive: the aim is to the right).
    static float wantedWheelAngle(float yawErrorDeg, float maxAngle);

private:
    enum class Phase { Idle, Holding };
    void steer(rut::SceneObject& wheelObject);
    void release();
    // Whether the truck is slow and steep enough on a hill to need the gas off (or, while easing,
    // still too steep for it back on).
    bool tipping() const;
    void watchEnd(bool winShows, bool failShows, bool continueShows, bool claimShows);
    bool click(const char* name);

    Phase phase_ = Phase::Idle;
    float fingerAngle_ = 0;    // where the finger is, degrees clockwise from screen-up
    rut::Vector2 finger_;      // window pixels
    rut::Vector2 center_;      // the wheel's centre, window pixels
    float radius_ = 60;        // the finger's distance from it
    rut::Ref<SteerNew> held_;  // the wheel the finger is on
    bool easing_ = false;      // the gas is off on a hill
    double lastTap_ = -1e9;    // game time of the last button tap, so one screen gets one tap
    double endSeenAt_ = -1;    // game time the current end panel first showed
    bool endTaken_ = false;
    bool wasPlaying_ = false;
    int runs_ = 0;
    int won_ = 0;
    int levels_ = 0;  // in the play order
    RunReport current_;
};
