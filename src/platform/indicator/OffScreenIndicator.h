#pragma once
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Event.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace rut {

// What a thing must offer to be pointed at by the indicator.
class IndicatorTarget {
public:
    virtual ~IndicatorTarget() = default;
    virtual Color TargetColor() const = 0;
    virtual bool NeedBoxIndicator() const = 0;
    virtual bool NeedArrowIndicator() const = 0;
    virtual bool NeedDistanceText() const = 0;
    virtual float GetDistance(const Vector3& cameraPosition) const = 0;
    virtual Vector3 indicatorPosition() const = 0;
    // The target's lifetime, so the indicator forgets targets that died without withdrawing.
    virtual std::weak_ptr<const void> indicatorLifetime() const = 0;
};

// A screen overlay that keeps the announced targets and draws for each a box mark over it while it
// is on screen, or an arrow at the screen edge pointing to it while it is not, in the target's
// colour, with its distance written beside the mark when asked.
class OffScreenIndicator : public Component {
    RUT_COMPONENT(OffScreenIndicator)
public:
    // Raised by targets: (target, active).
    static inline Event<IndicatorTarget*, bool> TargetStateChanged;

    float edgeOffset = 60;  // canvas units from the screen edge for arrows
    float boxSize = 90;
    float arrowSize = 70;
    float textSize = 36;
    float topMargin = 0;  // canvas units kept clear at the top (the screen's top bar)

    // The marks as they are after the last frame, for tests and tools.
    struct Mark {
        IndicatorTarget* target = nullptr;
        bool box = false, arrow = false, text = false;
        Vector2 canvasPosition;
        float arrowAngle = 0;  // degrees, 0 pointing up, clockwise
        std::string distanceText;
    };
    const std::vector<Mark>& marks() const { return marks_; }
    size_t targetCount() const;

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;

private:
    void onTargetStateChanged(IndicatorTarget* t, bool active);
    struct Entry {
        IndicatorTarget* target;
        std::weak_ptr<const void> life;
        Ref<SceneObject> box, arrow, text;
    };
    Entry* entryFor(IndicatorTarget* t);
    void ensureVisuals(Entry& e);
    std::vector<Entry> entries_;
    std::vector<Mark> marks_;
};

void registerIndicatorTypes();

}  // namespace rut
