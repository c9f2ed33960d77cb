#include "platform/render/ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/render/RenderMath.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"

namespace rut {

namespace {

// Casters toward the sun beyond the box (a tall tree behind the view) still throw their shadow in.
constexpr float kReachTowardSun = 60;
// What stands lower than this (flat course pieces on the road) throws no shadow worth a texel.
constexpr float kMinCasterHeight = 0.15f;

}  // namespace

ShadowMap::ShadowMap(RenderResources& resources, GlRenderer::Counters& counters)
    : res_(resources), counters_(counters) {
    depthProgram_ = linkProgram(shaders::kDepthVertex, shaders::kDepthFragment);
    uModel_ = gl::GetUniformLocation(depthProgram_.id(), "uModel");
    uLightViewProjection_ = gl::GetUniformLocation(depthProgram_.id(), "uLightViewProjection");

    depth_ = GlTexture::create();
    gl::BindTexture(GL_TEXTURE_2D, depth_.id());
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kSize, kSize, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_SHORT, nullptr);
    // Compared in the lookup and filtered: each tap is already a 2 x 2 blend of lit and shadowed.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::BindTexture(GL_TEXTURE_2D, 0);

    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_.id(), 0);
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    ok_ = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok_) Log::warning("No shadow map: the driver refuses a depth target; blob shadows stand in");
}

ShadowMap::~ShadowMap() {
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
}

bool ShadowMap::casts(const MeshRenderer& m, const GpuMesh& mesh, const Matrix4& model) {
    if (m.material.unlit || m.material.transparent || m.material.finalColor().a < 0.999f) return false;
    // The box's height in the world, whatever way the mesh is turned.
    const float height = std::abs(model.at(1, 0)) * mesh.halfSize.x +
                         std::abs(model.at(1, 1)) * mesh.halfSize.y +
                         std::abs(model.at(1, 2)) * mesh.halfSize.z;
    return 2 * height >= kMinCasterHeight;
}

bool ShadowMap::affordable(bool wasAffordable, bool automaticScale, float scale, double worldMs,
                           double budgetMs) {
    if (automaticScale) {
        if (wasAffordable) return scale >= kMinScale && worldMs <= budgetMs * 0.8;
        return scale >= 0.999f && worldMs < budgetMs * 0.45;
    }
    return wasAffordable ? worldMs <= budgetMs * 1.25 : worldMs < budgetMs * 0.6;
}

bool ShadowMap::draw(const RenderScene& s, const Camera& cam, int w, int h, const Vector3& toSun) {
    const RenderSettings* rs = s.settings;
    distance_ = rs ? rs->shadowDistance : RenderSettings{}.shadowDistance;
    if (!ok_ || distance_ <= 0 || cam.orthographic) return false;

    // The bounding sphere of the view out to the shadow distance: its size does not change as the
    // camera turns, so neither does the texels' size.
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    const float nearZ = std::max(1e-3f, cam.nearClipPlane), farZ = std::min(distance_, cam.farClipPlane);
    if (farZ <= nearZ) return false;
    const float ty = std::tan(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    const float k2 = ty * ty * (1 + aspect * aspect);  // squared corner spread per unit of depth
    const float a = nearZ * nearZ * k2, b = farZ * farZ * k2;
    const float z = std::clamp((farZ * farZ - nearZ * nearZ + b - a) / (2 * (farZ - nearZ)), nearZ, farZ);
    const float radius = std::ceil(std::sqrt((farZ - z) * (farZ - z) + b));
    const Quaternion camRot = cam.transform().rotation();
    const Vector3 centre = cam.transform().position() + camRot * Vector3::forward() * z;

    // The sun's view, its eye stepped in whole texels across the light.
    const Vector3 along = -toSun.normalized();
    const Quaternion sunRot =
        Quaternion::lookRotation(along, std::abs(along.y) > 0.99f ? Vector3::forward() : Vector3::up());
    const Quaternion toSunSpace = Quaternion::inverse(sunRot);
    texelWorld_ = 2 * radius / static_cast<float>(kSize);
    Vector3 c = toSunSpace * centre;
    c.x = std::floor(c.x / texelWorld_) * texelWorld_;
    c.y = std::floor(c.y / texelWorld_) * texelWorld_;
    const Vector3 eye = sunRot * Vector3{c.x, c.y, c.z - radius - kReachTowardSun};
    const float depthRange = 2 * radius + kReachTowardSun;
    const Matrix4 view = Matrix4::rotation(toSunSpace) * Matrix4::translation(-eye);
    const Matrix4 lightViewProjection = Matrix4::orthographic(radius, 1, 0, depthRange) * view;
    Matrix4 bias = Matrix4::scaling({0.5f, 0.5f, 0.5f});
    bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
    shadowMatrix_ = bias * lightViewProjection;

    // Casters inside the box (spheres against its sides in the sun's view).
    struct Caster {
        const GpuMesh* mesh;
        Matrix4 model;
    };
    std::vector<Caster> casters;
    for (MeshRenderer* m : s.meshes) {
        const GpuMesh* mesh = m->model.empty() ? res_.primitive(m->primitive) : res_.model(m->model);
        if (!mesh) continue;
        const Matrix4 model = worldMatrix(m->transform());
        if (!casts(*m, *mesh, model)) continue;
        const Vector3 p = view.multiplyPoint(model.multiplyPoint(mesh->centre));
        const float r = mesh->radius * std::max({model.multiplyVector({1, 0, 0}).magnitude(),
                                                 model.multiplyVector({0, 1, 0}).magnitude(),
                                                 model.multiplyVector({0, 0, 1}).magnitude()});
        if (std::abs(p.x) > radius + r || std::abs(p.y) > radius + r || p.z < -r || p.z > depthRange + r)
            continue;
        casters.push_back({mesh, model});
    }
    if (casters.empty()) return false;

    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::Viewport(0, 0, kSize, kSize);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_BLEND);
    // Back faces only: the lit side of a caster is then never compared with itself.
    gl::Enable(GL_CULL_FACE);
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_FRONT);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 2.0f);
    gl::UseProgram(depthProgram_.id());
    gl::UniformMatrix4fv(uLightViewProjection_, 1, GL_FALSE, lightViewProjection.data());
    for (const Caster& c : casters) {
        gl::UniformMatrix4fv(uModel_, 1, GL_FALSE, c.model.data());
        gl::BindVertexArray(c.mesh->vao.id());
        gl::DrawElements(GL_TRIANGLES, c.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++counters_.drawCalls;
        counters_.triangles += c.mesh->indexCount / 3;
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::CullFace(GL_BACK);
    gl::BindVertexArray(0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

}  // namespace rut
