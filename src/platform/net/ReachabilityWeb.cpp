#include "platform/net/Reachability.h"

#include <emscripten.h>

#include <optional>

namespace rut {
namespace {
std::optional<bool>& overrideValue() {
    static std::optional<bool> v;
    return v;
}
}  // namespace

// The browser's own word: it knows of no interfaces, only whether it is online.
bool Reachability::reachable() {
    if (overrideValue()) return *overrideValue();
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
}

void Reachability::setOverride(bool r) { overrideValue() = r; }
void Reachability::clearOverride() { overrideValue().reset(); }

}  // namespace rut
