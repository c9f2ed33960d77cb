/*
 * Caches the spline sample nearest the object's world position, and makes both spline component
 * types known to the type registry.
 */
#include "platform/spline/SplineProjector.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Transform.h"

namespace rut {

void SplineProjector::reflect(TypeBuilder<SplineProjector>& t) {
    t.field("spline", &SplineProjector::spline);
}

const SplineSample& SplineProjector::refresh() {
    // Assigns in place, so references returned earlier by refresh() or result() show the new
    // sample.
    if (spline) result_ = spline->projectSample(transform().position());
    return result_;
}

void registerSplineTypes() {
    TypeRegistry::instance().add<SplineComputer>();
    TypeRegistry::instance().add<SplineProjector>();
}

}  // namespace rut
