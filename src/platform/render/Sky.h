#pragma once
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderScene.h"
#include "platform/render/UiVertex.h"

namespace rut {

// Sky, ambient, sun and fog as this frame uses them.
struct Look {
    Color sky, ambient, fogColor;
    bool fog = false;
    float fogStart = 0, fogEnd = 1;
    Vector3 toSun;
    Color sun;
};

Look lookOf(const RenderScene& s);

// The backdrop behind the world, in pixels of a w x h view: overhead the sky colour, toward the
// horizon the haze the fog fades into; below it, haze.
std::vector<UiVertex> skyVertices(const Camera& cam, int w, int h, const Look& lk);

}  // namespace rut
