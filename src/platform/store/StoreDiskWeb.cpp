#include "platform/store/StoreDisk.h"

#include <emscripten.h>

#include "platform/core/Log.h"

namespace rut {

void StoreDisk::committed(const std::string& path) {
    // The page mounts the data folder on IndexedDB before the game starts and mirrors it on
    // request, one mirror at a time (web/ruttrack.js). Where the browser refused that storage the
    // folder is plain memory: said once, and play goes on.
    static bool told = false;
    // Under node (the headless runs) the folder is the real one.
    const int refused = EM_ASM_INT({
        if (typeof window == 'undefined') return 0;
        if (!Module.ruttrackStore || !Module.ruttrackStore.persistent) return 1;
        Module.ruttrackStore.sync();
        return 0;
    });
    if (refused && !told) {
        told = true;
        Log::warning("store: this browser keeps no site storage; progress in " + path +
                     " lasts until the page closes");
    }
}

}  // namespace rut
