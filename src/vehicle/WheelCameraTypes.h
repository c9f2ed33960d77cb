#pragma once

// Registers the wheel, body and tyre effect components and the cameras for data files.
void registerWheelCameraTypes();
