#include "platform/render/Sky.h"

#include <algorithm>

#include "platform/fx/Matrix4.h"
#include "platform/render/MeshBuilder.h"

namespace rut {

Look lookOf(const RenderScene& s) {
    static const RenderSettings kDefaults;
    const RenderSettings& rs = s.settings ? *s.settings : kDefaults;
    Look l;
    l.sky = rs.skyColor;
    l.ambient = rs.ambientColor;
    l.fog = rs.fog;
    l.fogColor = rs.fogColor;
    l.fogStart = rs.fogStart;
    l.fogEnd = rs.fogEnd;
    if (const Light* sun = s.sun) {
        l.toSun = -sun->direction().normalized();
        l.sun = Color{sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                      sun->color.b * sun->intensity};
    } else {
        // Scenes without a light still read as solid: a default sun high on the left and a little
        // behind the camera's usual side, so a truck's shadow falls beside it where the camera sees it.
        l.toSun = Vector3{-0.6f, 0.75f, -0.15f}.normalized();
        l.sun = Color{0.75f, 0.73f, 0.68f};
    }
    return l;
}

std::vector<UiVertex> skyVertices(const Camera& cam, int w, int h, const Look& lk) {
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    const Matrix4 vp = cam.projectionMatrix(aspect) * cam.viewMatrix();
    const Vector3 pos = cam.transform().position();
    Vector3 flat = cam.transform().rotation() * Vector3::forward();
    flat.y = 0;
    float horizon = -1;  // pixels from the top
    if (flat.sqrMagnitude() > 1e-6f) {
        const Vector3 far = pos + flat.normalized() * (cam.farClipPlane * 0.8f);
        if (vp.clipW(far) > 0) horizon = (1.0f - vp.multiplyPoint(far).y) * 0.5f * static_cast<float>(h);
    }
    const Color haze = lk.fog ? lk.fogColor : Color{0.85f, 0.9f, 0.95f, 1};
    std::vector<UiVertex> v;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const auto band = [&](float y0, float y1, const Color& c0, const Color& c1) {
        if (y1 <= y0) return;
        const uint32_t a = packColor(c0), b = packColor(c1);
        v.insert(v.end(), {UiVertex{0, y0, 0, 0, a}, UiVertex{fw, y0, 1, 0, a}, UiVertex{fw, y1, 1, 1, b},
                           UiVertex{0, y0, 0, 0, a}, UiVertex{fw, y1, 1, 1, b}, UiVertex{0, y1, 0, 1, b}});
    };
    const float hy = std::clamp(horizon, 0.0f, fh);
    // The haze climbs four tenths of the screen above the horizon; above that, the plain sky.
    const float climb = 0.4f * fh, y0 = horizon - climb;
    if (horizon > 0) {
        if (y0 > 0) {
            band(0, y0, lk.sky, lk.sky);
            band(y0, hy, lk.sky, haze);
        } else {
            band(0, hy, Color::lerp(lk.sky, haze, -y0 / climb), haze);
        }
    }
    band(hy, fh, haze, haze);
    return v;
}

}  // namespace rut
