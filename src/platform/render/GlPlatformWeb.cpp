#include "platform/render/GlPlatform.h"

#include <SDL.h>

namespace rut::glplatform {

bool chooseVideoDriver(bool, std::string&) { return true; }  // the page's canvas

// WebGL2 is OpenGL ES 3.0; the shaders keep to what both languages share.
void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

const char* contextName() { return "WebGL2 (OpenGL ES 3.0)"; }

const char* shaderVersionLine() { return "#version 300 es\n"; }

}  // namespace rut::glplatform
