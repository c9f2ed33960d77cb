/*
 * Keeps one table of GL entry points, each row pairing a pointer type from glcorearb.h with the
 * function's name without its gl prefix, and turns it into function pointer variables in rut::gl.
 * Control starts at load, which asks the supplied lookup for the address of each entry; after that
 * a call such as gl::Clear(mask) reads the shared pointer and jumps through it. So load has to
 * succeed before the first gl:: call, and with SDL's lookup a context must exist before load. The
 * pointers are global state, shared by all code that includes the header.
 */
#pragma once
// The GL functions the renderer uses, loaded at run time from the context (SDL_GL_GetProcAddress),
// so the build needs no GL library and a phone port can swap the loader. Call them as gl::Clear(...).
#include <GL/glcorearb.h>

#include <string>

// clang-format off
#define RUT_GL_FUNCTIONS(X)                                                     \
    X(PFNGLGETSTRINGPROC, GetString)                                            \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                        \
    X(PFNGLGETERRORPROC, GetError)                                              \
    X(PFNGLVIEWPORTPROC, Viewport)                                              \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                          \
    X(PFNGLCLEARPROC, Clear)                                                    \
    X(PFNGLENABLEPROC, Enable)                                                  \
    X(PFNGLDISABLEPROC, Disable)                                                \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                            \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                            \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                            \
    X(PFNGLCULLFACEPROC, CullFace)                                              \
    X(PFNGLFRONTFACEPROC, FrontFace)                                            \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                    \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                          \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                          \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                        \
    X(PFNGLFINISHPROC, Finish)                                                  \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                    \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                          \
    X(PFNGLBUFFERDATAPROC, BufferData)                                          \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                          \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                        \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                          \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                      \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                        \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                  \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                          \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                    \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                    \
    X(PFNGLCREATESHADERPROC, CreateShader)                                      \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                      \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                    \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                        \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                              \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                      \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                    \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                      \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                      \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                            \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                          \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                            \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                            \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                            \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                            \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                            \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                              \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                          \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                  \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                              \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                        \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                              \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                        \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                      \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                        \
    X(PFNGLCOLORMASKPROC, ColorMask)
// clang-format on

namespace rut::gl {

// Turns one row of the table into a declaration: X(PFNGLCLEARPROC, Clear) becomes "extern
// PFNGLCLEARPROC Clear;". The semicolon belongs to the macro because the rows have no separator
// between them. Without extern, each source file including this header would define its own copy
// of the variable and the link would fail on duplicates; with it, the storage must be defined in
// exactly one source file. Type and name are separate arguments that nothing checks against each
// other, so a row pairing Clear with another function's type would still compile here and then
// call with the wrong signature.
#define RUT_GL_DECLARE(type, name) extern type name;
// Passing the macro's name as X applies it to every row, so a function added to the table is
// declared here with no further edit. Each row but the last needs its trailing backslash, and a //
// comment inside the table would swallow the rows after it, since lines are joined before comments
// are removed. The expansion sits inside rut::gl so that short names such as Enable or Finish stay
// out of the global namespace. The helper macro is dropped straight afterwards, while
// RUT_GL_FUNCTIONS stays defined and can be expanded again with a different X.
RUT_GL_FUNCTIONS(RUT_GL_DECLARE)
#undef RUT_GL_DECLARE

// Resolves every function through `getProc` (called with the full "glName"). False with the names
// the context does not offer.
bool load(void* (*getProc)(const char*), std::string& missing);

}  // namespace rut::gl
