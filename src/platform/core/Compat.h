#pragma once
// The few C++20 library pieces the browser build's C++ library (emscripten's libc++ 14) lacks, each
// the standard one wherever it exists, so the desktop build runs exactly the standard code.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#endif

// A routine awaiting a child hands over to it as a tail call where the target has them; wasm
// without its tail-call feature resumes the child from inside await_suspend instead.
#if defined(__EMSCRIPTEN__)
#define RUT_SYMMETRIC_TRANSFER 0
#else
#define RUT_SYMMETRIC_TRANSFER 1
#endif

namespace rut {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// The shortest decimal text that reads back to the same float, as std::to_chars gives it.
inline std::to_chars_result floatToChars(char* first, char* last, float v) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
    // Without the float overload: the fewest significant digits that read back to the same value.
    for (int digits = 1; digits <= 9; ++digits) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) != v && digits < 9) continue;
        const size_t n = std::strlen(buf);
        if (n > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
        std::memcpy(first, buf, n);
        return {first + n, std::errc()};
    }
    return {last, std::errc::value_too_large};
#else
    return std::to_chars(first, last, v);
#endif
}

// A double read from [first, last) in the C locale's form, as std::from_chars reads it.
inline std::from_chars_result doubleFromChars(const char* first, const char* last, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
    // Without the double overload. strtod also takes blanks, a '+', hex and "inf"; none of them is
    // a number here.
    if (first == last || !(*first == '-' || *first == '.' || (*first >= '0' && *first <= '9')))
        return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    const auto used = static_cast<size_t>(end - text.c_str());
    if (used == 0 || text.find_first_of("xXnNiI") < used) return {first, std::errc::invalid_argument};
    out = d;
    return {first + used, std::errc()};
#else
    return std::from_chars(first, last, out);
#endif
}

}  // namespace rut
