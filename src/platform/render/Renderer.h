#pragma once
#include <memory>

#include "platform/render/Bitmap.h"
#include "platform/render/Font.h"
#include "platform/render/Window.h"
#include "platform/scene/Engine.h"

namespace rut {

// What the F3 overlay shows; the driver measures it.
struct FrameStats {
    double frameMs = 0;
    double gameMs = 0;
    double renderMs = 0;
};

// The sun's shadow: always the shadow map, always blob shadows (under the objects that have them),
// or Auto: the map while the 3D view is drawn at 75% of the window's pixels or more and the world's
// measured draw affords it, blobs otherwise.
enum class ShadowMode { Auto, Map, Blobs };

// Draws the frame into the window in the engine's render phase: a gradient sky, the world from the main
// camera (meshes, terrain, roads, blob shadows, particles, sprites, world text) under one sun with distance
// fog, then every canvas in UISystem::drawOrder().
class GlRenderer : public EngineSystem {
public:
    struct Counters {
        int drawCalls = 0;
        int triangles = 0;
    };

    // Builds the shaders in the window's context; throws std::runtime_error when they do not build.
    explicit GlRenderer(std::shared_ptr<Window> window);
    ~GlRenderer() override;

    void render() override;

    // The frame last drawn, read back before the swap.
    Bitmap readFrame() const;
    void setStatsVisible(bool on);
    bool statsVisible() const;
    void setFrameStats(const FrameStats& s);
    // The last render() call, in seconds. With finishEachFrame it includes waiting for the GPU;
    // otherwise the driver's queued work shows up at the swap.
    double lastRenderSeconds() const;
    void setFinishEachFrame(bool on);
    // The 3D view's share of the window's pixels along each side (0.25 to 1; the UI is always drawn
    // at full size); 0 lets the renderer choose from its measured time, keeping the world's draw
    // within about 10 ms.
    void setRenderScale(float scale);
    float renderScale() const;  // in use this frame
    void setShadowMode(ShadowMode mode);
    bool shadowMapInUse() const;  // in the last frame drawn
    const Counters& counters() const;
    FontLibrary& fonts();
    Window& window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Headless runs: the render phase does nothing.
class NullRenderer : public EngineSystem {};

}  // namespace rut
