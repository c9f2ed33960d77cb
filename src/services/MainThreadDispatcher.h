#pragma once
#include <functional>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace Pelicorn {

// Brings work from other threads to the main thread: a first-in first-out queue of actions under
// a lock, drained every frame by the dispatcher component, which survives scene loads. Actions
// queued while the queue drains run in the same drain. It also reports the application's pause,
// resume and end to the attribution SDK.
class MainThreadDispatcher : public rut::Component {
    RUT_COMPONENT(MainThreadDispatcher)
public:
    // The live dispatcher, created on first use as the object "PelicornMainThreadDispatcher".
    // Main thread only.
    static MainThreadDispatcher& Instance();
    static bool Exists();

    // Any thread. The action runs on the main thread at the next drain.
    static void Enqueue(std::function<void()> action);
    // Any thread. Starts the routine on the dispatcher at the next drain.
    static void Enqueue(std::function<rut::Routine()> routine);
    // Actions waiting (tests).
    static size_t Pending();
    // Drops what is queued (tests that end an engine between runs).
    static void Clear();

    // Runs everything queued, and what those actions queue. Main thread.
    static void Drain();

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    static inline rut::Ref<MainThreadDispatcher> instance_;
};

}  // namespace Pelicorn
