#pragma once
#include "platform/render/GlObjects.h"

namespace rut {

// Compiles and links a vertex and a fragment stage behind the shared version line; throws
// std::runtime_error with the driver's log when either does not build.
GlProgram linkProgram(const char* vertex, const char* fragment);

}  // namespace rut
