#pragma once
#include <string>

// What differs between a desktop GL window and the browser's WebGL2 canvas: the display SDL is told
// to use, the context asked for and the shaders' first line. One implementation per build.
namespace rut::glplatform {

// Tells SDL which video driver to use. False with `error` where there is no display.
bool chooseVideoDriver(bool allowOffscreen, std::string& error);
// Sets SDL's GL attributes for the context the renderer is written for.
void setContextAttributes();
// The context asked for, as an error names it ("OpenGL 3.3 core").
const char* contextName();
// The first line of every shader.
const char* shaderVersionLine();

}  // namespace rut::glplatform
