// Loaded into the game by the start bench (LD_PRELOAD): at the first buffer swap, the first frame on
// screen, writes the milliseconds since the bench started the process (RUT_PROBE_T0_NS, monotonic)
// to the file RUT_PROBE_OUT.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static Swap real;
    static int swapped;
    if (!real) real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    if (swapped++) return;
    const char* t0 = std::getenv("RUT_PROBE_T0_NS");
    const char* out = std::getenv("RUT_PROBE_OUT");
    if (!t0 || !out) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms =
        (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - std::atof(t0)) / 1e6;
    if (std::FILE* f = std::fopen(out, "w")) {
        std::fprintf(f, "%.3f\n", ms);
        std::fclose(f);
    }
}
