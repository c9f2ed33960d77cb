/*
 * Follows announced targets and turns each into marks on the canvas. TargetStateChanged adds and
 * withdraws entries; the late frame drops the dead ones, projects each live target through the
 * main camera, picks a box or an arrow, then positions the scene objects that ensureVisuals made
 * for that entry. An entry pairs a raw target pointer with a weak lifetime, so the lifetime has to
 * be checked before the pointer is used. marks_ is rebuilt each late frame from the same
 * decisions.
 */
#include "platform/indicator/OffScreenIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"

namespace rut {

void OffScreenIndicator::reflect(TypeBuilder<OffScreenIndicator>& t) {
    t.field("edgeOffset", &OffScreenIndicator::edgeOffset)
        .field("topMargin", &OffScreenIndicator::topMargin)
        .field("boxSize", &OffScreenIndicator::boxSize)
        .field("arrowSize", &OffScreenIndicator::arrowSize)
        .field("textSize", &OffScreenIndicator::textSize);
}

void OffScreenIndicator::onEnable() {
    TargetStateChanged.add(this, &OffScreenIndicator::onTargetStateChanged);
}

// Forgets every target as well as its objects, so after being enabled again a target shows only
// once it raises TargetStateChanged anew.
void OffScreenIndicator::onDisable() {
    TargetStateChanged.remove(this, &OffScreenIndicator::onTargetStateChanged);
    for (auto& e : entries_)
        for (auto* o : {e.box.get(), e.arrow.get(), e.text.get()})
            if (o) Engine::current().destroy(*o);
    entries_.clear();
    marks_.clear();
}

size_t OffScreenIndicator::targetCount() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e.life.expired()) ++n;
    return n;
}

OffScreenIndicator::Entry* OffScreenIndicator::entryFor(IndicatorTarget* t) {
    for (auto& e : entries_)
        if (e.target == t && !e.life.expired()) return &e;
    return nullptr;
}

// A second announcement of a live target finds its entry and changes nothing, so a target never
// gets two sets of marks.
void OffScreenIndicator::onTargetStateChanged(IndicatorTarget* t, bool active) {
    if (!t) return;
    Entry* e = entryFor(t);
    if (active && !e) entries_.push_back({t, t->indicatorLifetime(), {}, {}, {}});
    if (!active && e) {
        for (auto* o : {e->box.get(), e->arrow.get(), e->text.get()})
            if (o) Engine::current().destroy(*o);
        // Only the lifetime is dropped here; the entry itself is erased at the next late frame.
        // Until then entryFor and targetCount pass over it, and a target announced again in
        // between gets a fresh entry.
        e->life.reset();
    }
}

// Creates only the objects an entry still lacks. The sizes are read at that moment, so changing
// boxSize, arrowSize or textSize later does not resize existing marks.
void OffScreenIndicator::ensureVisuals(Entry& e) {
    // Icons and text, outlined, so the marks read on any ground: the finish flag in view, an arrow
    // pointing at it out of view, the distance under either with the flag beside it.
    auto make = [&](const char* name, float size, Vector2 box, const char* icon) {
        auto& o = SceneObject::create(name, &transform());
        auto& rt = o.addComponent<RectTransform>();
        // With both anchors on one point, sizeDelta is the full size and anchoredPosition an
        // offset from that point.
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.sizeDelta = box;
        auto& t = o.addComponent<Text>();
        t.fontSize = size;
        t.style = TextStyle::Title;
        t.wrap = false;
        if (icon) t.text = icon;
        return Ref<SceneObject>(&o);
    };
    if (!e.box) e.box = make("IndicatorBox", boxSize, {boxSize * 1.4f, boxSize * 1.4f}, "<icon=finish>");
    if (!e.arrow) {
        auto& o = SceneObject::create("IndicatorArrow", &transform());
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.sizeDelta = {arrowSize * 1.2f, arrowSize * 1.2f};
        auto& img = o.addComponent<Image>();
        img.sprite.path = "ui/arrow.png";
        img.raycastTarget = false;
        e.arrow = Ref<SceneObject>(&o);
    }
    if (!e.text) e.text = make("IndicatorDistance", textSize, {textSize * 6, textSize * 1.5f}, nullptr);
}

void OffScreenIndicator::onLateFrame() {
    // Has to come before the loop, which calls through the raw target pointers and relies on every
    // remaining entry being alive.
    std::erase_if(entries_, [](const Entry& e) { return e.life.expired(); });
    marks_.clear();
    Camera* cam = Camera::main();
    Canvas* canvas = canvasOf(object());
    for (auto& e : entries_) {
        IndicatorTarget* t = e.target;
        Mark m;
        m.target = t;
        bool onScreen = false;
        Vector2 px;
        if (cam) {
            Vector3 sp = cam->worldToScreenPoint(t->indicatorPosition());
            px = {sp.x, sp.y};
            onScreen = sp.z > 0 && sp.x >= 0 && sp.y >= 0 && sp.x <= static_cast<float>(Screen::width()) &&
                       sp.y <= static_cast<float>(Screen::height());
            // Behind the camera the projection comes out mirrored through the screen centre, so it
            // is flipped back: with a width of 1080, x 200 becomes 880. Otherwise the arrow would
            // point away from the target.
            if (sp.z <= 0)
                px = {static_cast<float>(Screen::width()) - sp.x,
                      static_cast<float>(Screen::height()) - sp.y};
        }
        Vector2 cp = canvas ? canvas->fromScreen(px) : px;
        // A target in view never gets an arrow, so one that wants no box has no mark at all while
        // on screen.
        if (onScreen) {
            m.box = t->NeedBoxIndicator();
            m.canvasPosition = cp;
        } else if (t->NeedArrowIndicator() && canvas) {
            // Clamp the direction from the screen centre to the canvas edge.
            Rect r = canvas->canvasRect();
            Vector2 c = r.center();
            Vector2 d = cp - c;
            // A target at the very centre gives no direction, so the arrow points up.
            if (d.sqrMagnitude() < 1e-6f) d = {0, 1};
            // The scale that brings the direction to each inset edge; the smaller one is reached
            // first. On a 1080 by 1920 canvas with edgeOffset 60, d = (1000, 200) gives 480/1000 =
            // 0.48 and 900/200 = 4.5, so the arrow sits at (480, 96) from the centre.
            float sx = (r.width * 0.5f - edgeOffset) / std::max(1e-3f, std::fabs(d.x));
            float sy = (r.height * 0.5f - edgeOffset) / std::max(1e-3f, std::fabs(d.y));
            m.canvasPosition = c + d * std::min(sx, sy);
            // The arguments are swapped from the usual y, x order so that 0 is up and a target
            // straight to the right gives 90.
            m.arrowAngle = std::atan2(d.x, d.y) * Mathf::Rad2Deg;
            m.arrow = true;
        }
        if (canvas && topMargin > 0 && (m.box || m.arrow)) {
            // Marks and their distance text stay below the top bar.
            const Rect r = canvas->canvasRect();
            // Half the mark, since its centre is what gets placed: with the canvas top at 1920,
            // topMargin 120 and a 90 unit box, the centre stays at or below 1755.
            const float extent = (m.box ? boxSize : arrowSize) * 0.5f;
            m.canvasPosition.y = std::min(m.canvasPosition.y, r.y + r.height - topMargin - extent);
        }
        m.text = t->NeedDistanceText() && (m.box || m.arrow) && cam;
        if (m.text)
            m.distanceText =
                std::to_string(static_cast<int>(t->GetDistance(cam->transform().position()))) + "m";
        ensureVisuals(e);
        // A hidden object returns early and keeps its old position, colour and text until it is
        // shown again.
        auto place = [&](Ref<SceneObject>& o, bool on, Vector2 at) {
            if (!o) return;
            o->setActive(on);
            if (!on) return;
            auto* rt = o->getComponent<RectTransform>();
            rt->anchoredPosition = at;
            if (auto* img = o->getComponent<Image>()) img->color = t->TargetColor();
            if (auto* txt = o->getComponent<Text>()) {
                const bool distance = o.get() == e.text.get();
                txt->color = distance ? Color::white() : t->TargetColor();
                if (distance) txt->text = "<icon=finish> " + m.distanceText;
            }
        };
        place(e.box, m.box, m.canvasPosition);
        place(e.arrow, m.arrow, m.canvasPosition);
        // Negated because arrowAngle grows clockwise while a positive turn about z is
        // counter-clockwise.
        if (e.arrow) e.arrow->transform().setLocalRotation(Quaternion::euler(0, 0, -m.arrowAngle));
        // The distance keeps its whole width on the canvas, however close to an edge the arrow is.
        Vector2 textAt = m.canvasPosition + Vector2{0, -(m.box ? boxSize : arrowSize)};
        if (canvas && e.text)
            if (const auto* rt = e.text->getComponent<RectTransform>()) {
                const Rect r = canvas->canvasRect();
                const float half = rt->sizeDelta.x * 0.5f;
                // The inner max keeps the upper bound from falling below the lower one on a canvas
                // narrower than the text, which std::clamp does not allow.
                textAt.x = std::clamp(textAt.x, r.x + half, std::max(r.x + half, r.x + r.width - half));
            }
        place(e.text, m.text, textAt);
        marks_.push_back(m);
    }
}

void registerIndicatorTypes() { TypeRegistry::instance().add<OffScreenIndicator>(); }

}  // namespace rut
