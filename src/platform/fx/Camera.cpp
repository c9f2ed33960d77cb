/*
 * Turns a camera's placement into view and projection matrices, converts between world points and
 * window pixels with them, and picks the current engine's active camera, light and render
 * settings. Cameras join one list shared by all engines on enable and leave it on disable or
 * destruction; main() reads that list and walks the scenes only when it leaves the choice open.
 * Both pixel conversions go through viewProjection(), so lens shift and window size affect them
 * alike. The light and settings lookups keep no list and search the engine's objects on each call.
 */
#include "platform/fx/Camera.h"

#include <algorithm>

#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

namespace rut {

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("isMain", &Camera::isMain)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("lensShift", &Camera::lensShift);
}

namespace {
// The enabled cameras and the engine each was enabled in: main() is asked every frame by the name
// tags and the indicator, and there is one camera nearly always.
struct EnabledCamera {
    Camera* camera;
    // Null if no engine was current at enable time; main() then skips the entry, since it compares
    // against a non-null engine.
    Engine* engine;
};
std::vector<EnabledCamera>& enabledCameras() {
    static std::vector<EnabledCamera> cameras;
    return cameras;
}

// Does nothing when the camera isn't listed, so the destructor can call it again after
// onDisable().
void forgetCamera(const Camera* camera) {
    std::erase_if(enabledCameras(), [camera](const EnabledCamera& c) { return c.camera == camera; });
}

Camera* mainBySceneOrder(Engine& e) {
    Camera* first = nullptr;
    for (Camera* c : e.findObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->isMain) return c;
        if (!first) first = c;
    }
    return first;
}
}  // namespace

// Freed without its disable notice (a scene torn down in haste): it must not stay listed.
Camera::~Camera() { forgetCamera(this); }

void Camera::onEnable() { enabledCameras().push_back({this, Engine::currentOrNull()}); }

void Camera::onDisable() { forgetCamera(this); }

Camera* Camera::main() {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    Camera* only = nullptr;
    Camera* marked = nullptr;
    int candidates = 0, marks = 0;
    for (const EnabledCamera& c : enabledCameras()) {
        if (c.engine != e || !c.camera->isActiveAndEnabled()) continue;
        ++candidates;
        only = c.camera;
        if (c.camera->isMain) {
            ++marks;
            marked = c.camera;
        }
    }
    // The list is in enable order, not scene order, so it settles only clear cases: one marked
    // camera among three active ones wins here, and a lone unmarked one is returned below. Two
    // marks, or two cameras with none, need the scene order.
    if (marks == 1) return marked;
    if (candidates <= 1) return only;
    // Several to choose from by their order in the scenes: rare enough to walk the scenes for.
    return mainBySceneOrder(*e);
}

Matrix4 Camera::viewMatrix() const {
    // The inverse of the camera's placement, scale left out.
    const Quaternion r = Quaternion::inverse(transform().rotation());
    // The translation applies first, bringing the camera to the origin, then the inverse turn;
    // swapped, the offset would run along the wrong axes.
    return Matrix4::rotation(r) * Matrix4::translation(-transform().position());
}

Matrix4 Camera::projectionMatrix(float aspect) const {
    const float nearZ = std::max(1e-4f, nearClipPlane);
    // Keeps the depth range from collapsing: near 0.3 with far 0.1 gives a far plane of 0.3003.
    const float farZ = std::max(nearZ * 1.001f, farClipPlane);
    Matrix4 m = orthographic
                    ? Matrix4::orthographic(std::max(1e-4f, orthographicSize), aspect, nearZ, farZ)
                    : Matrix4::perspective(std::clamp(fieldOfView, 1.0f, 179.0f), aspect, nearZ, farZ);
    if (lensShift.x != 0 || lensShift.y != 0) {
        // Added in clip space in proportion to w, so the whole picture slides by the shift.
        for (int c = 0; c < 4; ++c) {
            // The later divide by w turns x + shift * w into x / w + shift: a shift of 0.5 moves
            // the centre from 0 to 0.5, three quarters across the window.
            m.at(0, c) += lensShift.x * m.at(3, c);
            m.at(1, c) += lensShift.y * m.at(3, c);
        }
    }
    return m;
}

Matrix4 Camera::viewProjection() const {
    const float aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    return projectionMatrix(aspect) * viewMatrix();
}

Vector3 Camera::worldToScreenPoint(const Vector3& world) const {
    const Vector3 ndc = viewProjection().multiplyPoint(world);
    // Taken from view space because projected z is not a distance in world units.
    const float depth = viewMatrix().multiplyPoint(world).z;
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    return {(ndc.x * 0.5f + 0.5f) * sw, (0.5f - ndc.y * 0.5f) * sh, depth};
}

Vector3 Camera::screenPointToRayDirection(const Vector2& pixel) const {
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    const Matrix4 inv = viewProjection().inverse();
    // Reverses the mapping in worldToScreenPoint(): x pixel 600 of 800 gives 0.5. Y is flipped
    // because pixel rows count downwards.
    const float nx = pixel.x / sw * 2.0f - 1.0f, ny = 1.0f - pixel.y / sh * 2.0f;
    const Vector3 nearP = inv.multiplyPoint({nx, ny, -1}), farP = inv.multiplyPoint({nx, ny, 1});
    return (farP - nearP).normalized();
}

void Light::reflect(TypeBuilder<Light>& t) {
    t.field("color", &Light::color).field("intensity", &Light::intensity);
}

Light* Light::sun() {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    for (Light* l : e->findObjectsOfType<Light>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

Vector3 Light::direction() const { return transform().forward(); }

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
    t.field("skyColor", &RenderSettings::skyColor)
        .field("ambientColor", &RenderSettings::ambientColor)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("shadowDistance", &RenderSettings::shadowDistance);
}

const RenderSettings* RenderSettings::current() {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    // With several active, the engine's search order decides and the rest are ignored.
    for (RenderSettings* s : e->findObjectsOfType<RenderSettings>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

}  // namespace rut
