#pragma once
#include <vector>

#include "platform/fx/Matrix4.h"
#include "platform/render/GlObjects.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"

namespace rut {

// The sun's shadow: a depth map drawn from the sun through an orthographic box that holds what the
// camera shows out to `RenderSettings::shadowDistance`, and moves in whole texels so its edges do
// not crawl as the camera follows the car. The casters are the opaque, lit meshes that stand up
// (trucks, props); ground and roads only receive, so they cannot shadow themselves.
class ShadowMap {
public:
    static constexpr int kSize = 1024;
    // Below this share of the window's pixels the world is cut down for speed, and so is its shadow.
    static constexpr float kMinScale = 0.75f;

    // Builds the depth shaders and the map; throws std::runtime_error when they do not build.
    ShadowMap(RenderResources& resources, GlRenderer::Counters& counters);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Draws the map for this frame's camera (a w x h view) and sun; false when there is nothing to
    // draw it for (no distance, no caster, no depth target), and the world then draws without it.
    // Leaves the map's framebuffer unbound: the caller binds its own target again.
    bool draw(const RenderScene& s, const Camera& cam, int w, int h, const Vector3& toSun);

    // Whether a mesh renderer casts into the map.
    static bool casts(const MeshRenderer& m, const GpuMesh& mesh, const Matrix4& model);

    // Whether the map is worth its cost after a measurement of the world's draw (`worldMs`, averaged,
    // with the map if it was affordable, without it if not). The map costs every pixel of the world
    // a lookup (about half as much again under software GL). It goes when the world's draw runs a
    // quarter over budget with it at a fixed scale, or, at the automatic scale, when the scale has
    // to go below three quarters or the draw takes over four fifths of the budget with it (the first
    // thing a weak GPU gives up, before sharpness). It comes back only with room for its own cost
    // to spare, so the choice does not flap.
    static bool affordable(bool wasAffordable, bool automaticScale, float scale, double worldMs,
                           double budgetMs);

    const Matrix4& shadowMatrix() const { return shadowMatrix_; }  // world to 0..1 map coordinates
    float texelWorld() const { return texelWorld_; }               // one texel's size on the ground
    float distance() const { return distance_; }
    GLuint texture() const { return depth_.id(); }

private:
    RenderResources& res_;
    GlRenderer::Counters& counters_;
    GlProgram depthProgram_;
    GLint uModel_ = -1, uLightViewProjection_ = -1;
    GlTexture depth_;
    GLuint fbo_ = 0;
    bool ok_ = false;
    Matrix4 shadowMatrix_;
    float texelWorld_ = 0;
    float distance_ = 0;
};

}  // namespace rut
