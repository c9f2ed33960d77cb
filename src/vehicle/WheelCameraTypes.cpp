#include "vehicle/WheelCameraTypes.h"

void registerWheelCameraTypes() {}
