// The OpenGL ES 3.0 entry points the ES 3 back end calls, in one table shared
// by its files (drawing, targets, programs, picture), fetched once by
// gx_es3::init through the platform's GL lookup; gl/ only.
// Depends on: GLES3/gl3.h (types and numbers only: nothing is linked).
#pragma once

#if !defined(_WIN32)

// With prototypes turned off, gl3.h brings in only its types, constants and PFN...
// function-pointer typedefs, and declares no glX functions. A direct call such as glClear(...)
// then fails to compile, so every call has to go through the gl table, and no GL library symbol is
// needed at link time.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// ES 3.0 core only; extensions are fetched by whoever uses them, when present.
#define GX_ES3_ENTRY_POINTS(X)                                            \
    X(PFNGLGETSTRINGPROC, glGetString)                                    \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                  \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                    \
    X(PFNGLGETERRORPROC, glGetError)                                      \
    X(PFNGLENABLEPROC, glEnable)                                          \
    X(PFNGLDISABLEPROC, glDisable)                                        \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                    \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                    \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                    \
    X(PFNGLCOLORMASKPROC, glColorMask)                                    \
    X(PFNGLVIEWPORTPROC, glViewport)                                      \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                  \
    X(PFNGLCLEARDEPTHFPROC, glClearDepthf)                                \
    X(PFNGLCLEARPROC, glClear)                                            \
    X(PFNGLFLUSHPROC, glFlush)                                            \
    X(PFNGLFINISHPROC, glFinish)                                          \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                  \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                  \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                  \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                            \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                            \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                        \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                        \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)        \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                              \
    X(PFNGLCREATESHADERPROC, glCreateShader)                              \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                              \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                            \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                      \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                              \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                            \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                              \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                  \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                              \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                    \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                            \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                  \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                  \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                      \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                    \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                    \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                    \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                    \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                    \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                            \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                            \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                  \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                          \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                  \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                        \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)              \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)        \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)          \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                      \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                      \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, glGetRenderbufferParameteriv)  \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                        \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                  \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                  \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                            \
    X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv)

namespace gx_es3 {

// Each entry in GX_ES3_ENTRY_POINTS becomes one member, named after its GL function and typed by
// its PFN typedef. A value-initialised EntryPoints therefore has every pointer null. Adding a
// function to the list adds its member here with no other edit to this struct.
struct EntryPoints {
// For example, X(PFNGLCLEARPROC, glClear) expands to "PFNGLCLEARPROC glClear = nullptr;". Because
// of the null default, an entry that was never fetched reads as null rather than as garbage.
#define GX_ES3_MEMBER(type, name) type name = nullptr;
    // The members are declared in the list's order. The helper macro is undefined right after, so
    // its name does not leak into files that include this header.
    GX_ES3_ENTRY_POINTS(GX_ES3_MEMBER)
#undef GX_ES3_MEMBER
};

// Filled by init(); all null before it and after a failed one.
extern EntryPoints gl;

}  // namespace gx_es3

#endif  // !_WIN32
