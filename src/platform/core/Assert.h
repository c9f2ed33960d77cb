#pragma once

// RUT_ASSERT(condition, what): an invariant of the engine's own bookkeeping. Checked where
// RUT_ASSERTIONS is set (the sanitizer and fuzz builds, or -DRUT_ASSERTIONS=ON), compiled out
// elsewhere, whatever NDEBUG says: a broken invariant is a bug in the engine, so the program
// stops at once, naming it and where, instead of running on with lists that no longer agree.
// Off, the condition is not evaluated but still compiled, so what it names stays in use.
#if RUT_ASSERTIONS
#define RUT_ASSERT(condition, what)     \
    ((condition) ? static_cast<void>(0) \
                 : ::rut::detail::assertionFailed(#condition, what, __FILE__, __LINE__))
#else
#define RUT_ASSERT(condition, what) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

namespace rut::detail {
[[noreturn]] void assertionFailed(const char* condition, const char* what, const char* file, int line);
}
