/*
 * Holds an off-screen framebuffer for the 3D view and works out what fraction of the window it
 * should cover. For a scaled frame the caller takes effectiveScale(), calls bind() with the
 * resulting size, draws, then calls blitToWindow(). measured() feeds draw times back and moves the
 * automatic scale that later frames use. The GL calls, the destructor's included, need the context
 * current.
 */
#include "platform/render/RenderScaleTarget.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace rut {

RenderScaleTarget::~RenderScaleTarget() { release(); }

void RenderScaleTarget::release() {
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (color_) gl::DeleteRenderbuffers(1, &color_);
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

float RenderScaleTarget::effectiveScale() const {
    return asked_ > 0 ? std::clamp(asked_, kAutoFloor, 1.0f) : autoScale_;
}

void RenderScaleTarget::measured(double worldMs, int across) {
    // The average is kept up under a fixed scale too, for readers of worldMsAverage(). The first
    // sample is taken whole: 10 followed by 20 gives 14.
    worldMsAverage_ = worldMsAverage_ <= 0 ? worldMs : worldMsAverage_ * 0.6 + worldMs * 0.4;
    if (!automatic()) return;
    constexpr double kBudgetMs = kWorldBudgetMs;
    const double pixelsWanted = kBudgetMs / std::max(0.1, worldMsAverage_);  // cost ~ pixels
    // Cost goes with area, so the side follows the square root: at scale 1 and 20 ms, sqrt(0.5) is
    // 0.707, which rounds to 0.70 in steps of 0.05.
    float next = autoScale_ * static_cast<float>(std::sqrt(pixelsWanted));
    // A shorter side of 720 gives 270 / 720 = 0.375 as the lowest scale; from 1080 up it is 0.25.
    const float lowest =
        across > 0
            ? std::clamp(static_cast<float>(kAutoMinAcross) / static_cast<float>(across), kAutoFloor, 1.0f)
            : kAutoFloor;
    next = std::clamp(std::round(next * 20.0f) / 20.0f, lowest, 1.0f);
    // Only clear changes, so the picture does not pump.
    if (std::abs(next - autoScale_) >= 0.1f || (next < autoScale_ && worldMsAverage_ > kBudgetMs * 1.3))
        autoScale_ = next;
}

bool RenderScaleTarget::bind(int w, int h) {
    if (!fbo_ || width_ != w || height_ != h) {
        release();
        gl::GenFramebuffers(1, &fbo_);
        gl::GenRenderbuffers(1, &color_);
        gl::GenRenderbuffers(1, &depth_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Log::warning("The 3D view draws at full size: no off-screen target at " + std::to_string(w) +
                         "x" + std::to_string(h));
            // Zeroes the ids and the size, so the next bind() tries again; the window stays bound
            // for the caller to draw into.
            release();
            return false;
        }
        width_ = w;
        height_ = h;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::Viewport(0, 0, w, h);
    return true;
}

void RenderScaleTarget::blitToWindow(int w, int h) const {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, w, h);
}

}  // namespace rut
