#pragma once
#include "platform/render/Gl.h"

namespace rut {

// The 3D view drawn at a fraction of the window's pixels into an off-screen target and stretched
// up, so the world's cost follows the scale while the UI stays sharp. The scale is asked for or,
// at 0, chosen from the world's measured draw time.
class RenderScaleTarget {
public:
    RenderScaleTarget() = default;
    ~RenderScaleTarget();
    RenderScaleTarget(const RenderScaleTarget&) = delete;
    RenderScaleTarget& operator=(const RenderScaleTarget&) = delete;

    void setAsked(float scale) { asked_ = scale; }
    float asked() const { return asked_; }
    bool automatic() const { return asked_ <= 0; }
    float effectiveScale() const;

    // The world's draw in a 60 Hz frame, leaving room for the game and the UI.
    static constexpr double kWorldBudgetMs = 10.0;
    // The automatic scale goes this low, as far as a scale can be asked for: a big window under a
    // software GL needs a quarter of its pixels for the world to fit its budget, and the UI, drawn
    // at the window's size, stays sharp. Short of that the world keeps this many pixels across, so
    // a small window's picture never turns to blocks.
    static constexpr float kAutoFloor = 0.25f;
    static constexpr int kAutoMinAcross = 270;
    // The world's draw, measured to the GPU's end now and then; the auto scale keeps it within budget.
    // `across`: the window's shorter side in pixels (0: unknown, the floor alone holds).
    void measured(double worldMs, int across = 0);
    double worldMsAverage() const { return worldMsAverage_; }

    // The off-screen target at w x h, bound with its viewport; false where the driver refuses it.
    bool bind(int w, int h);
    // Stretches the target onto the window's w x h and binds the window again.
    void blitToWindow(int w, int h) const;

private:
    void release();

    float asked_ = 1;  // 0 chooses from the measured time
    float autoScale_ = 1;
    double worldMsAverage_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace rut
