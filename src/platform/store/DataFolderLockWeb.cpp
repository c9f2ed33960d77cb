// The browser's lock: the site's Web Lock "ruttrack-data", asked for by the page before the game
// starts (web/pre.js, which waits for the answer) and held until the tab closes, so a second tab of
// the same site is a second instance and stops, as a second desktop process does.
#include <emscripten.h>

#include "platform/store/DataFolderLock.h"

namespace rut {

namespace {

class WebLock : public DataFolderLock {};

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const std::string& dir, std::string& why) {
    // 1: held by this page; 0: another tab holds it; 2: no page (node, headless on real files,
    // where each run has its own folder) or no Web Locks in this browser.
    const int state = EM_ASM_INT({
        if (typeof window == 'undefined' || !Module.ruttrackLock) return 2;
        return Module.ruttrackLock.held ? 1 : (Module.ruttrackLock.supported ? 0 : 2);
    });
    if (state == 0) {
        why = "another tab of this site is playing on the data folder '" + dir + "'";
        return nullptr;
    }
    return std::make_unique<WebLock>();
}

}  // namespace rut
