/*
 * Folds the platform's focus, minimised and hidden flags, held in one process-wide state, into a
 * single paused flag, and notifies the current engine only when focus or that result changes.
 */
#include "platform/scene/AppLifecycle.h"

#include "platform/scene/Engine.h"

namespace rut {
namespace {
struct State {
    bool focused = true, minimized = false, hidden = false, paused = false;
};
State& st() {
    static State s;
    return s;
}

void update() {
    State& s = st();
    const bool paused = !s.focused || s.minimized || s.hidden;
    if (paused == s.paused) return;
    s.paused = paused;
    if (Engine* e = Engine::currentOrNull()) e->applicationPause(paused);
}
}  // namespace

void AppLifecycle::setFocused(bool focused) {
    if (st().focused == focused) return;
    st().focused = focused;
    // Focus is reported before the pause it may cause: losing it while shown sends
    // applicationFocus(false), then applicationPause(true).
    if (Engine* e = Engine::currentOrNull()) e->applicationFocus(focused);
    update();
}

void AppLifecycle::setMinimized(bool minimized) {
    st().minimized = minimized;
    update();
}

void AppLifecycle::setHidden(bool hidden) {
    st().hidden = hidden;
    update();
}

bool AppLifecycle::paused() { return st().paused; }

void AppLifecycle::reset() { st() = State{}; }

}  // namespace rut
