#pragma once
#include <utility>

#include "platform/render/Gl.h"

namespace rut {

// Owns one GL object name and deletes it with the right call. Only valid while the context that
// made it is current; the renderer keeps its context alive for as long as it holds any of these.
template <class Traits>
class GlObject {
public:
    GlObject() = default;
    static GlObject create() { return adopt(Traits::create()); }
    static GlObject adopt(GLuint id) {
        GlObject o;
        o.id_ = id;
        return o;
    }
    ~GlObject() { reset(); }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    GlObject(GlObject&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    GlObject& operator=(GlObject&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }

    GLuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void reset() {
        if (id_) Traits::destroy(id_);
        id_ = 0;
    }

private:
    GLuint id_ = 0;
};

namespace detail {
struct GlBufferTraits {
    static GLuint create() {
        GLuint id = 0;
        gl::GenBuffers(1, &id);
        return id;
    }
    static void destroy(GLuint id) { gl::DeleteBuffers(1, &id); }
};
struct GlVertexArrayTraits {
    static GLuint create() {
        GLuint id = 0;
        gl::GenVertexArrays(1, &id);
        return id;
    }
    static void destroy(GLuint id) { gl::DeleteVertexArrays(1, &id); }
};
struct GlTextureTraits {
    static GLuint create() {
        GLuint id = 0;
        gl::GenTextures(1, &id);
        return id;
    }
    static void destroy(GLuint id) { gl::DeleteTextures(1, &id); }
};
struct GlShaderTraits {
    static void destroy(GLuint id) { gl::DeleteShader(id); }
};
struct GlProgramTraits {
    static void destroy(GLuint id) { gl::DeleteProgram(id); }
};
}  // namespace detail

using GlBuffer = GlObject<detail::GlBufferTraits>;
using GlVertexArray = GlObject<detail::GlVertexArrayTraits>;
using GlTexture = GlObject<detail::GlTextureTraits>;
using GlShader = GlObject<detail::GlShaderTraits>;
using GlProgram = GlObject<detail::GlProgramTraits>;

}  // namespace rut
