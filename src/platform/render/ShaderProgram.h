#pragma once
#include "platform/render/GlObjects.h"

namespace rut {

// Compiles and links a vertex and a fragment stage behind the shared version line and `defines`
// (preprocessor lines for both); throws std::runtime_error with the driver's log when either does
// not build.
GlProgram linkProgram(const char* vertex, const char* fragment, const char* defines = "");

}  // namespace rut
