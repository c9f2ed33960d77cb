#pragma once
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/fx/Matrix4.h"
#include "platform/scene/Component.h"

namespace rut {

// The view the world is drawn from: the object's position and rotation, looking down its forward.
class Camera : public Component {
    RUT_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool isMain = false;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, in world units
    // Moves the picture across the window without turning the camera, in halves of the view (x 1
    // puts what was in the centre on the right edge): frames a subject beside a column of controls.
    Vector2 lensShift;

    // The active camera marked isMain, else the first active camera; null when there is none.
    static Camera* main();

    ~Camera() override;
    void onEnable() override;
    void onDisable() override;

    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix(float aspect) const;
    // For the window's current size.
    Matrix4 viewProjection() const;
    // Window pixels (origin top left) in x and y; z is the distance in front of the camera, negative
    // behind it.
    Vector3 worldToScreenPoint(const Vector3& world) const;
    // The world ray through a window pixel: its direction from the camera's position.
    Vector3 screenPointToRayDirection(const Vector2& pixel) const;
};

// The sun: one directional light shining along the object's forward.
class Light : public Component {
    RUT_COMPONENT(Light)
public:
    Color color = Color::white();
    float intensity = 1;

    // The first active light; null when the scene has none (the renderer then uses a default sun).
    static Light* sun();
    Vector3 direction() const;
};

// Sky, ambient light and distance fog of the scene; the first active one counts.
class RenderSettings : public Component {
    RUT_COMPONENT(RenderSettings)
public:
    // The sky runs from skyColor overhead to fogColor at the horizon, and distance fog of the same
    // colour takes the world's far edge into the haze.
    // A clear day: a deep blue overhead, light enough in the shade that nothing reads as murk, and
    // a thin haze far off.
    Color skyColor{0.36f, 0.62f, 0.93f, 1};
    Color ambientColor{0.55f, 0.57f, 0.6f, 1};
    bool fog = true;
    Color fogColor{0.78f, 0.88f, 0.97f, 1};
    float fogStart = 60;  // linear fog between these distances from the camera
    float fogEnd = 200;
    // The sun's shadow map covers the view out to this distance and fades out before it; 0 for none
    // (objects with a blob shadow then show that).
    float shadowDistance = 40;

    static const RenderSettings* current();  // null: the defaults above
};

}  // namespace rut
