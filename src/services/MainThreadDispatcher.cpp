/*
 * Holds a locked queue of actions and a component that empties it each frame. Both Enqueue
 * overloads end in the same queue: a routine is wrapped in an action that starts it on the
 * dispatcher. The queue is separate from the component, so work can be queued before a dispatcher
 * exists, but it waits until one runs onFrame or Drain is called.
 */
#include "services/MainThreadDispatcher.h"

#include <deque>
#include <mutex>

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdk/AttributionSdk.h"

namespace Pelicorn {

namespace {
// Re-entrant: an action that queues another action runs on the thread that holds the lock.
std::recursive_mutex g_lock;
std::deque<std::function<void()>>& queue() {
    static std::deque<std::function<void()>> q;
    return q;
}
}  // namespace

void MainThreadDispatcher::reflect(rut::TypeBuilder<MainThreadDispatcher>&) {}

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    if (MainThreadDispatcher* d = instance_.get()) return *d;
    auto& o = rut::SceneObject::create("PelicornMainThreadDispatcher");
    o.markSurviveLoads();
    return o.addComponent<MainThreadDispatcher>();
}

bool MainThreadDispatcher::Exists() { return static_cast<bool>(instance_); }

// A second dispatcher destroys its own object and leaves the first in charge. onDestroy therefore
// clears instance_ only when it refers to the component being destroyed.
void MainThreadDispatcher::onCreate() {
    if (instance_ && instance_.get() != this) {
        rut::Engine::current().destroy(object());
        return;
    }
    instance_ = rut::Ref<MainThreadDispatcher>(this);
}

void MainThreadDispatcher::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    // An empty std::function throws when called, so it is turned away here rather than failing
    // inside Drain.
    if (!action) return;
    std::lock_guard lock(g_lock);
    queue().push_back(std::move(action));
}

void MainThreadDispatcher::Enqueue(std::function<rut::Routine()> routine) {
    if (!routine) return;
    Enqueue(std::function<void()>([routine] { Instance().startRoutine(routine()); }));
}

size_t MainThreadDispatcher::Pending() {
    std::lock_guard lock(g_lock);
    return queue().size();
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(g_lock);
    queue().clear();
}

void MainThreadDispatcher::Drain() {
    std::lock_guard lock(g_lock);
    while (!queue().empty()) {
        // The action leaves the queue before it runs, so it may call Enqueue or Clear without
        // disturbing the loop. The lock is held throughout, so other threads that enqueue wait
        // until the drain ends; keep actions short.
        auto action = std::move(queue().front());
        queue().pop_front();
        action();
    }
}

void MainThreadDispatcher::onFrame() { Drain(); }

void MainThreadDispatcher::onApplicationPause(bool paused) {
    rut::AttributionSdk::current().trackEvent(paused ? "Session_Pause" : "Session_Resune");
}

void MainThreadDispatcher::onApplicationQuit() { rut::AttributionSdk::current().trackEvent("Session_End"); }

}  // namespace Pelicorn
