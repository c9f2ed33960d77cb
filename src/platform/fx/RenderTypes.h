#pragma once

namespace rut {

// Registers the world's drawable components (camera, light, render settings, mesh, road, terrain,
// shadow, sprite and text renderers) for data files. registerFxTypes() calls it too.
void registerRenderTypes();

}  // namespace rut
