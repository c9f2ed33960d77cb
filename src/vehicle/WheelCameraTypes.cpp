/*
 * Puts the component classes listed below into the shared type registry; a new component of this
 * group needs its own add call here as well as its reflect function.
 */
#include "vehicle/WheelCameraTypes.h"

#include "platform/data/Reflect.h"
#include "vehicle/CameraSettings.h"
#include "vehicle/CarBody.h"
#include "vehicle/CarCameraScript.h"
#include "vehicle/CarTriggerEvent.h"
#include "vehicle/JointedWheel.h"
#include "vehicle/MenuCamera.h"
#include "vehicle/TireSmoke.h"
#include "vehicle/WheelSkid.h"

void registerWheelCameraTypes() {
    auto& r = rut::TypeRegistry::instance();
    r.add<JointedWheel>();
    r.add<WheelSkid>();
    r.add<TireSmoke>();
    r.add<CarBody>();
    r.add<CarTriggerEvent>();
    r.add<CarCameraScript>();
    r.add<CameraSettings>();
    r.add<MenuCamera>();
}
