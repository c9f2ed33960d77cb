#include "platform/scene/Routine.h"

#include <vector>

namespace rut {

namespace detail {
// The stack of the routine being resumed; a child awaited inside it is pushed here.
std::vector<Routine::Handle>*& currentRoutineStack() {
    // Kept inside a function: an extern thread_local shared across files miscompiles with the
    // sanitizers at -O2 (the access goes through a null wrapper).
    thread_local std::vector<Routine::Handle>* stack = nullptr;
    return stack;
}
}  // namespace detail

#if RUT_SYMMETRIC_TRANSFER
coro::coroutine_handle<> Routine::await_suspend(Handle parent) {
    Handle child = release();
    parent.promise().wait = Wait{Wait::Kind::Child};
    if (!detail::currentRoutineStack()) {
        // Awaited outside the engine's scheduler: nothing can resume it later, so finish the
        // child here and go on.
        child.destroy();
        return parent;
    }
    detail::currentRoutineStack()->push_back(child);
    return child;
}
#else
// The same hand-over without a tail call: the child runs to its first wait from here, and the
// parent stays suspended, as it would after the transfer.
bool Routine::await_suspend(Handle parent) {
    Handle child = release();
    parent.promise().wait = Wait{Wait::Kind::Child};
    if (!detail::currentRoutineStack()) {
        child.destroy();
        return false;
    }
    detail::currentRoutineStack()->push_back(child);
    child.resume();
    return true;
}
#endif

WaitAwaiter nextFrame() { return {Wait{Wait::Kind::NextFrame}}; }
WaitAwaiter seconds(double s) { return {Wait{Wait::Kind::Seconds, s}}; }
WaitAwaiter realSeconds(double s) { return {Wait{Wait::Kind::RealSeconds, s}}; }
WaitAwaiter physicsStep() { return {Wait{Wait::Kind::PhysicsStep}}; }
WaitAwaiter endOfFrame() { return {Wait{Wait::Kind::EndOfFrame}}; }
WaitAwaiter until(std::function<bool()> predicate) {
    return {Wait{Wait::Kind::Until, 0, std::move(predicate)}};
}

}  // namespace rut
