#pragma once
// The smoke run under ctest sets RUT_BENCH_SHORT: every bench then runs once over a short stretch,
// to show it still runs to its end; its figures mean nothing there.
#include <cstdlib>

namespace bench {

inline bool shortRun() {
    const char* v = std::getenv("RUT_BENCH_SHORT");
    return v && *v && *v != '0';
}
// `full` iterations, or one in a short run.
inline int iterations(int full) { return shortRun() ? 1 : full; }

}  // namespace bench
