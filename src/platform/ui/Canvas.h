#pragma once
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace rut {

// Root of a UI tree. It lays its children out on a reference canvas (1080 x 1920 units by
// default) scaled to the window, matching width and height by `match` (0 width, 1 height).
class Canvas : public Component {
    RUT_COMPONENT(Canvas)
public:
    Vector2 referenceResolution{1080, 1920};
    float match = 0.5f;
    int sortingOrder = 0;

    // Window pixels per canvas unit.
    float scaleFactor() const;
    // The whole canvas in canvas units.
    Rect canvasRect() const;
    // Canvas units (y up) to window pixels (origin top left), and back.
    Vector2 toScreen(const Vector2& canvasPoint) const;
    Vector2 fromScreen(const Vector2& screenPixel) const;
};

// Fades and blocks a UI subtree.
class CanvasGroup : public Component {
    RUT_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// The alpha of every canvas group above (and on) an object, multiplied.
float groupAlpha(const SceneObject& o);
bool groupInteractable(const SceneObject& o);
bool groupBlocksRaycasts(const SceneObject& o);
Canvas* canvasOf(const SceneObject& o);

}  // namespace rut
