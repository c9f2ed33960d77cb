#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace rut::detail {

void assertionFailed(const char* condition, const char* what, const char* file, int line) {
    // Straight to stderr: the log may be part of what is broken.
    std::fprintf(stderr, "%s:%d: engine invariant broken: %s (%s)\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace rut::detail
