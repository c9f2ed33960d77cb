#pragma once
#include <array>
#include <functional>
#include <vector>

#include "platform/fx/Matrix4.h"
#include "platform/render/GlObjects.h"
#include "platform/render/RenderMath.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShadowMap.h"
#include "platform/render/Sky.h"

namespace rut {

// The world from one camera under the sun and fog: opaque meshes, terrains and roads, then blended
// things back to front (blob shadows first, particles, sprites, world text).
class WorldRenderer {
public:
    // Builds the world shaders; throws std::runtime_error when they do not build.
    WorldRenderer(RenderResources& resources, FontLibrary& fonts, GlRenderer::Counters& counters,
                  bool textShows);

    // Into the bound target, a w x h view; `backdrop` (the sky) is drawn between the opaque world and
    // the blended things. With a drawn shadow map the sun's shadow falls from it, and only objects
    // that cast nothing into it keep their blob.
    void draw(const RenderScene& s, const Camera& cam, int w, int h, const Look& lk, const ShadowMap* shadow,
              const std::function<void()>& backdrop);

private:
    // One thing to draw this frame, as plain data: gathered per renderer kind, sorted once (the opaque
    // world in gathering order, then blended things back to front) and submitted in one loop.
    struct DrawItem {
        enum class Kind : uint8_t { Mesh, GroundShadows, Particles, Sprite, Text };
        Kind kind = Kind::Mesh;
        bool blended = false;
        float depth = 0;  // along the view, for blended things
        const GpuMesh* mesh = nullptr;
        const Material* material = nullptr;
        Matrix4 model;
        size_t source = 0;  // the particle system's, sprite's or text's place in the scene's list
    };
    void gatherMeshes(const RenderScene& s);
    void gatherTerrains(const RenderScene& s);
    void gatherTerrainColliders(const RenderScene& s);
    void gatherRoads(const RenderScene& s);
    void gatherGroundShadows(const RenderScene& s, const ShadowMap* shadow);
    void gatherParticles(const RenderScene& s);
    void gatherSprites(const RenderScene& s);
    void gatherTexts(const RenderScene& s);
    void addMesh(const GpuMesh& mesh, const Matrix4& model, const Material& material, bool blended);
    float depthOf(const Vector3& p) const;
    void setFrameUniforms(const Look& lk, const ShadowMap* shadow);
    void beginBlended(const std::function<void()>& backdrop);
    void submit(const RenderScene& s, const DrawItem& d);

    void setMaterial(const Material& m, bool lit);
    void setModel(const Matrix4& model);
    void drawMesh(const GpuMesh& mesh, const Matrix4& model);
    bool visible(const GpuMesh& mesh, const Matrix4& model) const;
    // Unlit triangles given in world space, drawn with the stream buffer.
    void drawStream(const std::vector<Vertex>& verts, GLuint tex, int mode,
                    const Color& color = Color::white());
    static void quad(std::vector<Vertex>& out, const Vector3& centre, const Vector3& right, const Vector3& up,
                     const Color& c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
    void drawTextMesh(const TextMesh& tm);
    // A blob under an object whose own meshes cast into the shadow map would shadow it twice.
    static bool castsIntoShadowMap(const Transform& t);

    // Kept between frames so a frame allocates nothing once they have grown.
    std::vector<DrawItem> items;
    std::vector<Vertex> groundShadowVerts, streamVerts;

    RenderResources& res_;
    FontLibrary& fonts_;
    GlRenderer::Counters& counters_;
    bool textShows_;
    struct Locations {
        GLint model, viewProjection, normalMatrix, uvTransform, texture, color, textureMode, lit, toSun,
            sunColor, ambient, cameraPosition, fogColor, fog, ripple, time, shadowMatrix, shadowNormalOffset,
            shadowMap, shadowFade;
    };
    struct Variant {
        GlProgram program;
        Locations u{};
    };
    // Meshes plain, in the sun's shadow, rippling, both; and the stream's quads.
    enum { kMesh = 0, kMeshShadowed = 1, kMeshRipple = 2, kStream = 4, kVariants = 5 };
    std::array<Variant, kVariants> variants;
    const Variant* current = nullptr;
    bool shadowed = false;  // this frame
    void use(int variant);
    const Locations& u() const { return current->u; }
    GlVertexArray streamVao;
    GlBuffer streamVbo;

    // This frame's view.
    Matrix4 viewProjection;
    Vector3 cameraPosition, cameraRight, cameraUp, cameraForward;
    Frustum planes{};
};

}  // namespace rut
