/*
 * Late in each frame, works out where the middle of the wider open side beside a named UI object
 * lies and shifts the child camera's lens there. With no such object, or a canvas not in
 * landscape, the shift stays 0 and the picture is centred.
 */
#include "ui/ShowroomFraming.h"

#include <algorithm>

#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

void ShowroomFraming::reflect(rut::TypeBuilder<ShowroomFraming>& t) {
    t.field("column", &ShowroomFraming::column);
}

void ShowroomFraming::onLateFrame() {
    auto* cam = getComponentInChildren<rut::Camera>();
    if (!cam) return;
    float shift = 0;
    rut::SceneObject* col = rut::Engine::current().findObject(column);
    auto* rt = col ? col->getComponent<rut::RectTransform>() : nullptr;
    rut::Canvas* canvas = col ? rut::canvasOf(*col) : nullptr;
    if (rt && canvas && canvas->landscape()) {
        const float w = static_cast<float>(rut::Screen::width());
        const rut::Rect r = rt->worldRect();
        const float left = canvas->toScreen({r.x, 0}).x, right = canvas->toScreen({r.x + r.width, 0}).x;
        // The wider open side takes the car.
        const float openLeft = left, openRight = w - right;
        // With w = 1000 and a column from 0 to 400, openRight is 600, centre 700 and the shift
        // 0.4.
        const float centre = openLeft >= openRight ? openLeft * 0.5f : (right + w) * 0.5f;
        if (w > 0 && std::max(openLeft, openRight) > w * 0.1f) shift = centre / w * 2.0f - 1.0f;
    }
    cam->lensShift = {shift, 0};
}
