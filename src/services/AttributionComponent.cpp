/*
 * Registers the component with an empty reflection: no fields, no methods.
 */
#include "services/AttributionComponent.h"

#include "platform/data/Reflect.h"

namespace Pelicorn {
void AttributionComponent::reflect(rut::TypeBuilder<AttributionComponent>&) {}
}  // namespace Pelicorn
