/*
 * Turns the function list into null pointers, then fills them through the caller's lookup.
 */
#include "platform/render/Gl.h"

namespace rut::gl {

#define RUT_GL_DEFINE(type, name) type name = nullptr;
RUT_GL_FUNCTIONS(RUT_GL_DEFINE)
#undef RUT_GL_DEFINE

bool load(void* (*getProc)(const char*), std::string& missing) {
    missing.clear();
#define RUT_GL_LOAD(type, name)                         \
    name = reinterpret_cast<type>(getProc("gl" #name)); \
    if (!name) missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);
    // Runs on past a failed lookup, so one call collects the whole list of gaps.
    RUT_GL_FUNCTIONS(RUT_GL_LOAD)
#undef RUT_GL_LOAD
    return missing.empty();
}

}  // namespace rut::gl
