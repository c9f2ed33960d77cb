/*
 * Sorts the scene's active components into the lists the renderer draws from, and finds the ground
 * below a point. collectScene() walks the objects once and keeps raw pointers, so its result is
 * good only while those components live. groundUnder() reads the terrain lists of that result, so
 * the walk has to come first. With physics built in a ray is tried before them, and a miss still
 * goes on to the terrains and then the plane y = 0.
 */
#include "platform/render/RenderScene.h"

#include <algorithm>
#include <functional>

#include "platform/scene/Engine.h"

#if RUT_RENDER_HAS_PHYSICS
#include "platform/physics/Physics.h"
#endif

namespace rut {

RenderScene collectScene() {
    RenderScene s;
    Engine::current().forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            Component* p = c.get();
            if (!p->isActiveAndEnabled()) continue;
            if (auto* m = dynamic_cast<MeshRenderer*>(p))
                s.meshes.push_back(m);
            else if (auto* t = dynamic_cast<TerrainRenderer*>(p))
                s.terrains.push_back(t);
            else if (auto* r = dynamic_cast<RoadRenderer*>(p))
                s.roads.push_back(r);
            else if (auto* b = dynamic_cast<BlobShadow*>(p))
                s.shadows.push_back(b);
            else if (auto* ps = dynamic_cast<ParticleSystem*>(p))
                s.particles.push_back(ps);
            else if (auto* sp = dynamic_cast<SpriteRenderer*>(p))
                s.sprites.push_back(sp);
            else if (auto* tm = dynamic_cast<TextMesh*>(p))
                s.texts.push_back(tm);
            else if (auto* cam = dynamic_cast<Camera*>(p)) {
                // As Camera::main() chooses.
                if (cam->isMain && !s.camera) s.camera = cam;
                if (!s.firstCamera) s.firstCamera = cam;
            } else if (auto* l = dynamic_cast<Light*>(p)) {
                if (!s.sun) s.sun = l;
            } else if (auto* rs = dynamic_cast<RenderSettings*>(p)) {
                if (!s.settings) s.settings = rs;
            }
#if RUT_RENDER_HAS_PHYSICS
            else if (auto* tc = dynamic_cast<TerrainCollider*>(p)) {
                // A terrain with a TerrainRenderer is already in s.terrains, so its collider would
                // only be considered twice.
                if (!o.getComponent<TerrainRenderer>()) s.terrainColliders.push_back(tc);
            }
#endif
        }
    });
    // With no camera marked main the first active one serves; null after this means there is none.
    if (!s.camera) s.camera = s.firstCamera;
    return s;
}

bool groundUnder(const RenderScene& s, const SceneObject& o, const Vector3& p, float range, Vector3& hit,
                 Vector3& normal) {
#if RUT_RENDER_HAS_PHYSICS
    RaycastHit h;
    // Takes the object's own layer out of the mask so the ray does not hit the object itself;
    // layer 3 clears the bit worth 8. Everything else on that layer is passed over too.
    const LayerMask mask{Physics::kDefaultRaycastLayers.value & ~(1u << o.layer())};
    if (Physics::raycast(p + Vector3::up() * 0.05f, Vector3::down(), range, mask, h)) {
        hit = h.point;
        normal = h.normal;
        return true;
    }
#else
    (void)o;
#endif
    bool found = false;
    float best = -1e30f;
    const auto consider = [&](const Transform& t, const std::function<float(float, float)>& heightAt,
                              float sx, float sz) {
        const Vector3 local = t.inverseTransformPoint(p);
        if (local.x < 0 || local.z < 0 || local.x > sx || local.z > sz) return;
        const float e = std::max(0.05f, sx * 0.01f);
        const float h0 = heightAt(local.x, local.z);
        const Vector3 w = t.transformPoint({local.x, h0, local.z});
        // Keeps the highest ground no more than 0.05 above p: with surfaces at 1 and 4, a point at
        // 3 lands on 1.
        if (w.y > p.y + 0.05f || w.y <= best) return;
        best = w.y;
        hit = w;
        const float hx =
            heightAt(std::min(sx, local.x + e), local.z) - heightAt(std::max(0.0f, local.x - e), local.z);
        const float hz =
            heightAt(local.x, std::min(sz, local.z + e)) - heightAt(local.x, std::max(0.0f, local.z - e));
        // Heights are compared at e to either side. With e = 0.5 and ground rising 1 per unit of
        // x, hx is 1 and the normal points along (-1, 1, 0), away from the rise.
        normal = t.transformDirection(Vector3{-hx, 2 * e, -hz}.normalized()).normalized();
        found = true;
    };
    for (const TerrainRenderer* t : s.terrains)
        consider(
            t->transform(), [t](float x, float z) { return t->heightAt(x, z); }, t->size.x, t->size.y);
#if RUT_RENDER_HAS_PHYSICS
    for (const TerrainCollider* t : s.terrainColliders)
        consider(
            t->transform(), [t](float x, float z) { return t->heightAt(x, z); }, t->size().x, t->size().y);
#endif
    // Terrain found under p rules out the plane: one 8 below with a range of 5 returns false, with
    // hit and normal already written.
    if (found) return p.y - hit.y <= range;
    if (p.y < 0 || p.y > range) return false;
    hit = {p.x, 0, p.z};
    normal = Vector3::up();
    return true;
}

}  // namespace rut
