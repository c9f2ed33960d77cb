#include "platform/render/GlPlatform.h"

#include <SDL.h>

#include <cstdlib>

namespace rut::glplatform {

bool chooseVideoDriver(bool allowOffscreen, std::string& error) {
    // Only the displays the session names: SDL would otherwise settle for its offscreen driver, and
    // probing for a compositor that is not there prints its own complaints.
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    std::string drivers;
    if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl) drivers = "wayland";
    if (const char* x = std::getenv("DISPLAY"); x && *x) drivers += drivers.empty() ? "x11" : ",x11";
    if (drivers.empty() && allowOffscreen) drivers = "offscreen";
    if (drivers.empty()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

const char* contextName() { return "OpenGL 3.3 core"; }

const char* shaderVersionLine() { return "#version 330 core\n"; }

}  // namespace rut::glplatform
