#pragma once
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"

namespace rut {

// A rectangle in canvas units (origin bottom left, y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(const Vector2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

// Layout of a UI object inside its parent's rectangle: anchors (fractions of the parent), pivot
// (fraction of itself), position of the pivot relative to the anchors, and size beyond the
// anchors' span. The transform's local scale scales it about the pivot.
class RectTransform : public Component {
    RUT_COMPONENT(RectTransform)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Where the portrait layout cannot hold: with `landscape` set, these take the place of the five
    // above while the canvas's content area is wider than it is tall.
    bool landscape = false;
    Vector2 landscapeAnchorMin{0.5f, 0.5f};
    Vector2 landscapeAnchorMax{0.5f, 0.5f};
    Vector2 landscapePivot{0.5f, 0.5f};
    Vector2 landscapePosition;
    Vector2 landscapeSize{100, 100};

    // The layout in force: the landscape one on a landscape canvas, else the five above.
    struct Layout {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };
    Layout layout() const;

    // The rectangle in canvas units, before this object's scale.
    Rect rect() const;
    // The rectangle as drawn: scaled about the pivot by this object's and its ancestors' scales.
    Rect worldRect() const;
    // The canvas units of the parent rectangle (the canvas itself for a top object).
    Rect parentRect() const;

    void stretchToParent();
};

}  // namespace rut
