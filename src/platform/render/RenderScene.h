#pragma once
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/SpriteRenderer.h"

#if RUT_RENDER_HAS_PHYSICS
#include "platform/physics/Collider.h"
#endif

namespace rut {

// Everything drawn this frame, found in one walk over the objects.
struct RenderScene {
    const Camera* camera = nullptr;
    const Camera* firstCamera = nullptr;
    const Light* sun = nullptr;
    const RenderSettings* settings = nullptr;
    std::vector<MeshRenderer*> meshes;
    std::vector<TerrainRenderer*> terrains;
    std::vector<RoadRenderer*> roads;
    std::vector<BlobShadow*> shadows;
    std::vector<ParticleSystem*> particles;
    std::vector<SpriteRenderer*> sprites;
    std::vector<TextMesh*> texts;
#if RUT_RENDER_HAS_PHYSICS
    std::vector<TerrainCollider*> terrainColliders;
#endif
};

RenderScene collectScene();

// The ground under a point: height and normal, from physics where it is built in, else from
// terrains, else the plane y = 0.
bool groundUnder(const RenderScene& s, const SceneObject& o, const Vector3& p, float range, Vector3& hit,
                 Vector3& normal);

}  // namespace rut
