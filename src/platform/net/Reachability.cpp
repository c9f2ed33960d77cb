/*
 * Answers with the pinned value if there is one, otherwise lists the system's interfaces afresh on
 * each call and stops at the first that counts; a failed listing reads as unreachable.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <optional>

namespace rut {
namespace {
std::optional<bool>& overrideValue() {
    static std::optional<bool> v;
    return v;
}
}  // namespace

bool Reachability::reachable() {
    if (overrideValue()) return *overrideValue();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // ifa_addr is null for an interface without an address.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
             !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

void Reachability::setOverride(bool r) { overrideValue() = r; }
void Reachability::clearOverride() { overrideValue().reset(); }

}  // namespace rut
