#pragma once
#include "platform/scene/Ref.h"
#include "platform/spline/SplineComputer.h"

namespace rut {

// Finds how far along a spline its own object is: the nearest place on `spline` to the object's
// world position. Projects when it starts, each late frame (after physics, frame code and tweens
// have moved things) and whenever refresh() or getPercent() asks. With no spline the last result
// stays.
class SplineProjector : public Component {
    RUT_COMPONENT(SplineProjector)
public:
    Ref<SplineComputer> spline;

    // The latest projection: `percent` (0 to 1) and the position, forward and up there.
    const SplineSample& result() const { return result_; }
    float percent() const { return result_.percent; }

    // Projects now.
    const SplineSample& refresh();
    float getPercent() { return refresh().percent; }

    void onStart() override { refresh(); }
    void onLateFrame() override { refresh(); }

private:
    SplineSample result_;
};

}  // namespace rut
