/*
 * Adds the drawable component types to the shared TypeRegistry in one call; a further type for
 * this group gets its own add line in registerRenderTypes().
 */
#include "platform/fx/RenderTypes.h"

#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/SpriteRenderer.h"

namespace rut {

void registerRenderTypes() {
    auto& r = TypeRegistry::instance();
    r.add<Camera>();
    r.add<Light>();
    r.add<RenderSettings>();
    r.add<MeshRenderer>();
    r.add<RoadRenderer>();
    r.add<TerrainRenderer>();
    r.add<BlobShadow>();
    r.add<SpriteRenderer>();
    r.add<TextMesh>();
}

}  // namespace rut
