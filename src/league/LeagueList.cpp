/*
 * Scrolls a list by moving its content, then at the end of each frame places the children by index
 * and switches off those outside the window. A drag changes only the content's height; the next
 * layout pass works out from it which rows are active.
 */
#include "league/LeagueList.h"

#include <algorithm>

#include "platform/data/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"

void LeagueList::reflect(rut::TypeBuilder<LeagueList>& t) {
    t.field("content", &LeagueList::content)
        .field("rowPitch", &LeagueList::rowPitch)
        .field("firstRowY", &LeagueList::firstRowY)
        .field("lowestContentY", &LeagueList::lowestContentY)
        .field("highestContentY", &LeagueList::highestContentY);
}

void LeagueList::layout() {
    rut::RectTransform* c = content.get();
    auto* window = object().getComponent<rut::RectTransform>();
    if (!c || !window) return;
    const rut::Rect view = window->rect();
    rut::Transform& list = c->transform();
    for (int i = 0; i < list.childCount(); ++i) {
        rut::SceneObject& row = list.getChild(i)->object();
        auto* rt = row.getComponent<rut::RectTransform>();
        if (!rt) continue;
        // Set before the row's rectangle is read, and for inactive rows too, so each can come back
        // into view. With the default numbers child 2 stands at -240 + 210 * 2 = 180.
        rt->anchoredPosition.y = firstRowY + rowPitch * static_cast<float>(i);
        const rut::Rect r = rt->rect();
        // Strict comparisons: a row that merely touches an edge of the window is off.
        row.setActive(r.y + r.height > view.y && r.y < view.y + view.height);
    }
}

void LeagueList::onLateFrame() { layout(); }

void LeagueList::onPointerDown(const rut::PointerEvent&) {
    // A finger on the list takes it over from a scroll under way.
    if (content) rut::Tween::killTweensOf(*content.get(), true);
}

void LeagueList::onDrag(const rut::PointerEvent& e) {
    rut::RectTransform* c = content.get();
    rut::Canvas* canvas = rut::canvasOf(object());
    if (!c || !canvas) return;
    // The floor keeps the division below finite when the scale factor is zero. At scale 2, a drag
    // of 30 pixels moves the content 15 units.
    const float scale = std::max(1e-6f, canvas->scaleFactor());
    // Window pixels grow downward, canvas units upward.
    c->anchoredPosition.y =
        std::clamp(c->anchoredPosition.y - e.delta.y / scale, lowestContentY, highestContentY);
}
