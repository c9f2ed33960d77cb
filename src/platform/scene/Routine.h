#pragma once
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/Compat.h"

namespace rut {

// What a suspended routine waits for.
struct Wait {
    enum class Kind { None, NextFrame, Seconds, RealSeconds, PhysicsStep, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0;                 // Seconds / RealSeconds: the clock value to wake at
    std::function<bool()> predicate;  // Until
};

// A routine: a C++20 coroutine that a component starts and the engine resumes each frame, after
// its waits, each physics step or at the end of the frame. It stops with its component's object.
//
// Write routines as member functions taking arguments by value; a routine must not capture
// references to locals of its caller.
class Routine {
public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Awaiting a routine runs it at once, as a child of the awaiting routine; the parent goes on
    // when the child has finished.
    bool await_ready() const noexcept { return !handle_; }
#if RUT_SYMMETRIC_TRANSFER
    coro::coroutine_handle<> await_suspend(Handle parent);
#else
    bool await_suspend(Handle parent);
#endif
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Awaitable that records a wait in the suspending routine's promise.
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

// The waits. Game time is scaled by the time scale; real time is not.
WaitAwaiter nextFrame();
WaitAwaiter seconds(double s);
WaitAwaiter realSeconds(double s);
WaitAwaiter physicsStep();
WaitAwaiter endOfFrame();
WaitAwaiter until(std::function<bool()> predicate);

// Identifies a running routine, for stopRoutine.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

}  // namespace rut
