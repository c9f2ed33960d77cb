#pragma once

namespace rut {

// Whether the network can be reached by any means: an interface other than loopback is up.
class Reachability {
public:
    static bool reachable();
    // Tests and tools pin the answer; clearOverride goes back to asking the system.
    static void setOverride(bool reachable);
    static void clearOverride();
};

}  // namespace rut
