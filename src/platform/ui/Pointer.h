#pragma once
#include "platform/core/Vector2.h"

namespace rut {

// A pointer event as UI handlers see it: positions in window pixels (origin top left) and in
// canvas units.
struct PointerEvent {
    int pointerId = 0;
    Vector2 position;        // window pixels
    Vector2 pressPosition;   // window pixels, where the press began
    Vector2 delta;           // window pixels since the previous event of this pointer
    Vector2 canvasPosition;  // canvas units of the receiving element's canvas
};

// Components that take pointer input implement this beside Component. The press goes to the
// nearest handler at or above the topmost raycast target under the pointer; drags and the release
// go to the same handler; a release over it is a click.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
};

}  // namespace rut
