/*
 * Turns a pair of shader sources into a linked GL program, or throws with the driver's log, cut to
 * fit a 2048-byte buffer.
 */
#include "platform/render/ShaderProgram.h"

#include <stdexcept>
#include <string>

#include "platform/render/GlPlatform.h"
#include "platform/render/Shaders.h"

namespace rut {

namespace {

GlShader compile(GLenum type, const char* defines, const char* body) {
    GlShader s = GlShader::adopt(gl::CreateShader(type));
    // GL joins the strings with nothing between them; the version line leads because GLSL accepts
    // no other directive or code before it.
    const char* parts[3] = {glplatform::shaderVersionLine(), defines, body};
    gl::ShaderSource(s.id(), 3, parts, nullptr);
    gl::CompileShader(s.id());
    GLint ok = 0;
    gl::GetShaderiv(s.id(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s.id(), sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

}  // namespace

GlProgram linkProgram(const char* vertex, const char* fragment, const char* defines) {
    // Both stages get the same defines so that their interfaces match: SUN_SHADOW adds vShadow as
    // an output of one and an input of the other.
    GlShader vs = compile(GL_VERTEX_SHADER, defines, vertex),
             fs = compile(GL_FRAGMENT_SHADER, defines, fragment);
    GlProgram p = GlProgram::adopt(gl::CreateProgram());
    gl::AttachShader(p.id(), vs.id());
    gl::AttachShader(p.id(), fs.id());
    gl::LinkProgram(p.id());
    GLint ok = 0;
    gl::GetProgramiv(p.id(), GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p.id(), sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shaders do not link: ") + log);
    }
    return p;
}

}  // namespace rut
