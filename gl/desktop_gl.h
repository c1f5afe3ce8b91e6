// The desktop back end's GL entry-point table: one pointer for every name newer
// than OpenGL 1.1 that the program calls (the engine's picture, the render
// chain, the scenes' buffer objects, the bench's timer queries), fetched family
// by family through the platform's GL lookup. Callers fetch the families they
// need, in the order their start-up checks run, and test the names they call.
// The pointers are members of one object, glx, so they never clash with the
// prototypes <GL/gl.h> declares for the same names. A back end on other GL
// (OpenGL ES 3 / WebGL 2) would sit beside this file with a table of its own.
// Depends on: platform/platform.h (the lookup).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// No standard header defines this one; it is fetched with the vertex-attribute
// family and never called, so any plausible prototype will do.
typedef void(APIENTRYP PFNGLVERTEXATTRIB4USPROC)(GLuint index, GLushort x, GLushort y, GLushort z,
                                                  GLushort w);

// ---------------------------------------------------------------------------
// >>families: the fetched names, in fetch order within each family
// ---------------------------------------------------------------------------

#define LUMIVARRE_GL_MULTITEXTURE(X)                    \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)    \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)

// With the indexed draw that reads from them (GL 1.2: Windows' opengl32 does
// not export it).
#define LUMIVARRE_GL_BUFFER_OBJECTS(X)                \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)        \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)        \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)        \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)  \
    X(PFNGLDRAWRANGEELEMENTSPROC, glDrawRangeElements)

#define LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(X)                                             \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT)                                  \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                              \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT)                        \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                              \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)                        \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT)          \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT)                                    \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                                \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)                          \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                  \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT)                      \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                      \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT)                      \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)                \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT)

#define LUMIVARRE_GL_SHADER_OBJECTS_ARB(X)                          \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB)    \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB)                  \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB)      \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)                  \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)                \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)  \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)                  \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                      \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)                    \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)          \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB)      \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB)                        \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB)                        \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                        \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                        \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB)                  \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB)                  \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB)

#define LUMIVARRE_GL_SHADER_OBJECTS_20(X)              \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)         \
    X(PFNGLDELETESHADERPROC, glDeleteShader)           \
    X(PFNGLISPROGRAMPROC, glIsProgram)                 \
    X(PFNGLISSHADERPROC, glIsShader)                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)   \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)

#define LUMIVARRE_GL_UNIFORMS_20(X)                    \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                 \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                 \
    X(PFNGLUNIFORM3IPROC, glUniform3i)                 \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                 \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)               \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv)               \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)               \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)               \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)               \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv)               \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv)               \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)               \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv)   \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)   \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)   \
    X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)

#define LUMIVARRE_GL_VERTEX_ATTRIBS_20(X)                  \
    X(PFNGLVERTEXATTRIB1DPROC, glVertexAttrib1d)           \
    X(PFNGLVERTEXATTRIB1DVPROC, glVertexAttrib1dv)         \
    X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f)           \
    X(PFNGLVERTEXATTRIB1FVPROC, glVertexAttrib1fv)         \
    X(PFNGLVERTEXATTRIB1SPROC, glVertexAttrib1s)           \
    X(PFNGLVERTEXATTRIB1SVPROC, glVertexAttrib1sv)         \
    X(PFNGLVERTEXATTRIB2DPROC, glVertexAttrib2d)           \
    X(PFNGLVERTEXATTRIB2DVPROC, glVertexAttrib2dv)         \
    X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f)           \
    X(PFNGLVERTEXATTRIB2FVPROC, glVertexAttrib2fv)         \
    X(PFNGLVERTEXATTRIB2SPROC, glVertexAttrib2s)           \
    X(PFNGLVERTEXATTRIB2SVPROC, glVertexAttrib2sv)         \
    X(PFNGLVERTEXATTRIB3DPROC, glVertexAttrib3d)           \
    X(PFNGLVERTEXATTRIB3DVPROC, glVertexAttrib3dv)         \
    X(PFNGLVERTEXATTRIB3FPROC, glVertexAttrib3f)           \
    X(PFNGLVERTEXATTRIB3FVPROC, glVertexAttrib3fv)         \
    X(PFNGLVERTEXATTRIB3SPROC, glVertexAttrib3s)           \
    X(PFNGLVERTEXATTRIB3SVPROC, glVertexAttrib3sv)         \
    X(PFNGLVERTEXATTRIB4NBVPROC, glVertexAttrib4Nbv)       \
    X(PFNGLVERTEXATTRIB4NIVPROC, glVertexAttrib4Niv)       \
    X(PFNGLVERTEXATTRIB4NSVPROC, glVertexAttrib4Nsv)       \
    X(PFNGLVERTEXATTRIB4NUBPROC, glVertexAttrib4Nub)       \
    X(PFNGLVERTEXATTRIB4NUBVPROC, glVertexAttrib4Nubv)     \
    X(PFNGLVERTEXATTRIB4NUIVPROC, glVertexAttrib4Nuiv)     \
    X(PFNGLVERTEXATTRIB4NUSVPROC, glVertexAttrib4Nusv)     \
    X(PFNGLVERTEXATTRIB4BVPROC, glVertexAttrib4bv)         \
    X(PFNGLVERTEXATTRIB4DPROC, glVertexAttrib4d)           \
    X(PFNGLVERTEXATTRIB4DVPROC, glVertexAttrib4dv)         \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)           \
    X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv)         \
    X(PFNGLVERTEXATTRIB4IVPROC, glVertexAttrib4iv)         \
    X(PFNGLVERTEXATTRIB4SPROC, glVertexAttrib4s)           \
    X(PFNGLVERTEXATTRIB4SVPROC, glVertexAttrib4sv)         \
    X(PFNGLVERTEXATTRIB4UBVPROC, glVertexAttrib4ubv)       \
    X(PFNGLVERTEXATTRIB4UIVPROC, glVertexAttrib4uiv)       \
    X(PFNGLVERTEXATTRIB4USPROC, glVertexAttrib4us)         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

// The engine's picture: blits between framebuffers, multisampled storage, and
// the copy of each pixel's first sample (GLSL 1.50, clip control, vertex arrays).
#define LUMIVARRE_GL_FRAMEBUFFER_BLIT(X) X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT)

#define LUMIVARRE_GL_FRAMEBUFFER_MULTISAMPLE(X) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT)

#define LUMIVARRE_GL_FIRST_SAMPLE_READOUT(X)                    \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                      \
    X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, glTexImage2DMultisample)  \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                  \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                  \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                    \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                      \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                    \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                        \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)              \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)        \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)

// The bench's per-part timing (ARB_timer_query, core since OpenGL 3.3).
#define LUMIVARRE_GL_TIMER_QUERIES(X)                           \
    X(PFNGLGENQUERIESPROC, glGenQueries)                        \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                  \
    X(PFNGLQUERYCOUNTERPROC, glQueryCounter)                    \
    X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv)            \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)      \
    X(PFNGLGETQUERYIVPROC, glGetQueryiv)

#define LUMIVARRE_GL_ALL_FAMILIES(X)        \
    LUMIVARRE_GL_MULTITEXTURE(X)            \
    LUMIVARRE_GL_BUFFER_OBJECTS(X)          \
    LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(X)     \
    LUMIVARRE_GL_SHADER_OBJECTS_ARB(X)      \
    LUMIVARRE_GL_SHADER_OBJECTS_20(X)       \
    LUMIVARRE_GL_UNIFORMS_20(X)             \
    LUMIVARRE_GL_VERTEX_ATTRIBS_20(X)       \
    LUMIVARRE_GL_FRAMEBUFFER_BLIT(X)        \
    LUMIVARRE_GL_FRAMEBUFFER_MULTISAMPLE(X) \
    LUMIVARRE_GL_FIRST_SAMPLE_READOUT(X)    \
    LUMIVARRE_GL_TIMER_QUERIES(X)

// ---------------------------------------------------------------------------
// >>table: one pointer per name, null until fetched, and where they are
// fetched from. It belongs to the GL context the engine made: a new context
// starts the pointers afresh (a test's stand-in driver stays).
// ---------------------------------------------------------------------------

// Either member may be null, meaning the real driver (glGetString and
// platformGetProcAddress). Every fetch and extension test below goes through
// them. A fake lookup can hand out its own glCheckFramebufferStatusEXT to
// choose the framebuffer status.
struct GlDriverHooks {
    const char* (*extensionString)() = nullptr;
    void* (*getProcAddress)(const char* name) = nullptr;
};

struct DesktopGlTable {
#define LUMIVARRE_GL_DECLARE(type, name) type name = nullptr;
    LUMIVARRE_GL_ALL_FAMILIES(LUMIVARRE_GL_DECLARE)
#undef LUMIVARRE_GL_DECLARE
    GlDriverHooks driver;
};

// The program's one table. A call reads glx.glActiveTextureARB(...).
extern DesktopGlTable glx;

// Every pointer back to null.
void glxForgetEntryPoints();

// True when every pointer given is non-null: the names a caller is about to
// depend on.
template <typename... Pointers>
bool glxAllFetched(Pointers... pointers) {
    return ((pointers != nullptr) && ...);
}

// ---------------------------------------------------------------------------
// >>fetch: each pointer takes whatever the lookup returns, null included
// ---------------------------------------------------------------------------

// The render chain's steps (RenderTargets::init strings them together).
void glxFetchMultitexture();
void glxFetchBufferObjects();
// True when all 17 framebuffer-object pointers came back non-null.
bool glxFetchFramebufferObjects();
// Shader objects (ARB and 2.0 names), 2.0 uniforms and vertex attributes.
void glxFetchShaderFamilies();
// The engine's picture and the bench.
void glxFetchFramebufferBlit();
void glxFetchFramebufferMultisample();
void glxFetchFirstSampleReadout();
void glxFetchTimerQueries();

// The driver's extension string, read fresh on every call; "" when the driver
// gives none, so a substring test simply fails.
const char* glxExtensionString();
// Plain substring test, case-sensitive, no word boundaries: "GL_ARB_shadow"
// also matches "GL_ARB_shadow_ambient" (the render chain's refusals test so).
bool glxHasExtension(const char* extensions, const char* name);
// The name as a whole word of the list, as the engine's picture tests it.
bool glxHasExtensionWord(const char* extensions, const char* name);

// ---------------------------------------------------------------------------
// >>seam: lets a test stand in for the driver
// ---------------------------------------------------------------------------

void glxSetDriverHooks(const GlDriverHooks& hooks);
// The real driver's lookup, for fakes that only replace a few names.
void* glxDriverGetProcAddress(const char* name);
