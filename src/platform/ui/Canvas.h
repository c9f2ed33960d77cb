#pragma once
#include <span>
#include <utility>

#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace rut {

// How the reference canvas meets a window of another shape: Expand scales it to fit whole inside
// the content area (so a layout made for the reference is never cut, and the extra room lies on
// the long side); MatchWidthOrHeight blends the width's and the height's scale by `match`.
enum class ScreenMatchMode { Expand, MatchWidthOrHeight };

// Root of a UI tree. It lays its children out on a reference canvas (1080 x 1920 units by
// default) scaled to the window. With `safeArea` its children lay out inside the content area
// (the window less the safe-area insets and the reserved strip); the canvas itself still covers
// the whole window.
class Canvas : public Component {
    RUT_COMPONENT(Canvas)
public:
    Vector2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float match = 0.5f;  // 0 width, 1 height, for MatchWidthOrHeight
    int sortingOrder = 0;
    bool safeArea = true;

    // Window pixels per canvas unit.
    float scaleFactor() const;
    // The whole canvas in canvas units.
    Rect canvasRect() const;
    // Where the children lay out, in canvas units.
    Rect contentRect() const;
    // Whether the content area is wider than it is tall.
    bool landscape() const;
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
std::span<const std::pair<ScreenMatchMode, const char*>> enumNames(ScreenMatchMode);
Canvas* canvasOf(const SceneObject& o);

}  // namespace rut
