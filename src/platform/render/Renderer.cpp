/*
 * Draws each frame in a fixed order through helpers that share one set of resources, fonts and
 * counters. render() collects the scene, draws the shadow map if wanted, then the world into the
 * window or a scaled target, then the UI at full size. Every 30th frame may be timed, and the
 * result steers the scale and the shadow choice of later frames. GlRenderer itself forwards to
 * Impl, and readFrame() copies back what was drawn.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderScaleTarget.h"
#include "platform/render/RenderScene.h"
#include "platform/render/ShadowMap.h"
#include "platform/render/Sky.h"
#include "platform/render/UiRenderer.h"
#include "platform/render/WorldRenderer.h"

namespace rut {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

// The order of members matters: resources, fonts and counters stand before the three helpers built
// from them, so they exist first and are destroyed after them.
struct GlRenderer::Impl {
    // First, so the context outlives every GL object below.
    std::shared_ptr<Window> window;
    RenderResources resources;
    FontLibrary fonts;
    bool fontsFailed = false;
    Counters counters;
    std::unique_ptr<WorldRenderer> world;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<ShadowMap> shadowMap;
    RenderScaleTarget target;
    ShadowMode shadowMode = ShadowMode::Auto;
    bool shadowMapUsed = false;
    bool shadowMapAffordable = true;

    FrameStats stats;
    bool showStats = false;
    bool finishEachFrame = false;
    double lastRender = 0;
    int frame = 0;

    explicit Impl(std::shared_ptr<Window> w) : window(std::move(w)) {
        std::string error;
        // A font failure is not fatal: it is logged, and the helpers are built with the flag that
        // says there are no fonts.
        if (!fonts.load(error)) {
            fontsFailed = true;
            Log::error("Text will not show: " + error);
        }
        world = std::make_unique<WorldRenderer>(resources, fonts, counters, !fontsFailed);
        ui = std::make_unique<UiRenderer>(resources, fonts, counters, !fontsFailed);
        shadowMap = std::make_unique<ShadowMap>(resources, counters);
    }

    // Where the sun's shadow map is worth its cost; elsewhere blob shadows stand in.
    bool wantShadowMap(float scale) const {
        switch (shadowMode) {
            case ShadowMode::Map:
                return true;
            case ShadowMode::Blobs:
                return false;
            case ShadowMode::Auto:
                break;
        }
        return scale >= ShadowMap::kMinScale && shadowMapAffordable;
    }

    // Called after target.measured(), so the average already holds this frame's time; the answer
    // takes effect at the next wantShadowMap().
    void adjustShadows(float scale) {
        shadowMapAffordable =
            ShadowMap::affordable(shadowMapAffordable, target.automatic(), scale, target.worldMsAverage(),
                                  RenderScaleTarget::kWorldBudgetMs);
    }

    void render() {
        const auto t0 = Clock::now();
        ++frame;
        resources.beginFrame(frame);
        counters = {};
        // Kept at 1 or more, so a window with no area cannot cause a division by zero in an aspect
        // ratio.
        const int w = std::max(1, window->drawableWidth()), h = std::max(1, window->drawableHeight());
        gl::Viewport(0, 0, w, h);
        const RenderScene s = collectScene();
        const Look lk = lookOf(s);
        gl::ClearColor(lk.sky.r, lk.sky.g, lk.sky.b, 1);
        // A GL clear obeys the depth mask, so a pass that left depth writes off would make the
        // clears below skip the depth buffer.
        gl::DepthMask(GL_TRUE);
        // With a camera the sky covers every pixel of the 3D view, and a scaled view's stretch covers
        // the window: only depth needs clearing, and only where the world is drawn.
        if (!s.camera) gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (s.camera) {
            const float scale = target.effectiveScale();
            // A 1280 x 720 window at 0.7 gives 896 x 504; a tiny one still gets 1 pixel each way.
            const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale))),
                      sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
            const bool measure = (target.automatic() || shadowMode == ShadowMode::Auto) && frame % 30 == 0;
            // Waits out work queued earlier, so the time from w0 covers just this frame's shadow
            // map, world and stretch. The wait stalls the CPU, hence one frame in 30.
            if (measure) gl::Finish();
            const auto w0 = Clock::now();
            shadowMapUsed = wantShadowMap(scale) && shadowMap->draw(s, *s.camera, w, h, lk.toSun);
            if (shadowMapUsed) gl::Viewport(0, 0, w, h);
            // Where the target is refused, the world goes straight into the window at w x h, just
            // as it does at full scale.
            const bool scaled = scale < 0.999f && target.bind(sw, sh);
            // Has to follow bind(), so that it clears the depth buffer the world is about to use.
            gl::Clear(GL_DEPTH_BUFFER_BIT);
            const int vw = scaled ? sw : w, vh = scaled ? sh : h;
            world->draw(s, *s.camera, vw, vh, lk, shadowMapUsed ? shadowMap.get() : nullptr,
                        [&] { ui->drawBackdrop(skyVertices(*s.camera, vw, vh, lk), vw, vh); });
            if (scaled) target.blitToWindow(w, h);
            if (measure) {
                gl::Finish();
                target.measured(std::chrono::duration<double, std::milli>(Clock::now() - w0).count(),
                                std::min(w, h));
                adjustShadows(scale);
            }
        }
        ui->draw(w, h, showStats ? &stats : nullptr);
        resources.endFrame();
        if (finishEachFrame) gl::Finish();
        lastRender = std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

GlRenderer::GlRenderer(std::shared_ptr<Window> window) : impl_(std::make_unique<Impl>(std::move(window))) {}

GlRenderer::~GlRenderer() = default;

void GlRenderer::render() { impl_->render(); }

Bitmap GlRenderer::readFrame() const {
    Bitmap b;
    b.width = std::max(1, impl_->window->drawableWidth());
    b.height = std::max(1, impl_->window->drawableHeight());
    std::vector<uint8_t> raw(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadBuffer(GL_BACK);
    gl::ReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom.
    b.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(b.width) * 4;
    // With 720 rows, output row 0 is raw row 719.
    for (int y = 0; y < b.height; ++y)
        std::memcpy(&b.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(b.height - 1 - y) * row],
                    row);
    // Drawing can leave other alpha values in the back buffer; setting each fourth byte makes the
    // picture opaque.
    for (size_t i = 3; i < b.rgba.size(); i += 4) b.rgba[i] = 255;
    return b;
}

void GlRenderer::setStatsVisible(bool on) { impl_->showStats = on; }
bool GlRenderer::statsVisible() const { return impl_->showStats; }
void GlRenderer::setFrameStats(const FrameStats& s) { impl_->stats = s; }
double GlRenderer::lastRenderSeconds() const { return impl_->lastRender; }
void GlRenderer::setFinishEachFrame(bool on) { impl_->finishEachFrame = on; }
// A negative scale becomes 0, which selects the automatic one; 0.1 is stored as given and
// effectiveScale() lifts it to 0.25.
void GlRenderer::setRenderScale(float scale) { impl_->target.setAsked(std::max(0.0f, scale)); }
float GlRenderer::renderScale() const { return impl_->target.effectiveScale(); }
void GlRenderer::setShadowMode(ShadowMode mode) { impl_->shadowMode = mode; }
bool GlRenderer::shadowMapInUse() const { return impl_->shadowMapUsed; }
const GlRenderer::Counters& GlRenderer::counters() const { return impl_->counters; }
FontLibrary& GlRenderer::fonts() { return impl_->fonts; }
Window& GlRenderer::window() const { return *impl_->window; }

}  // namespace rut
