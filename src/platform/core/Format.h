#pragma once
#include <string>
#include "platform/core/Compat.h"

namespace rut {

// A float in its shortest decimal form that reads back to the same value ("0.9", "2.1", "0").
inline std::string shortFloat(float v) {
    char buf[32];
    auto r = floatToChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace rut
