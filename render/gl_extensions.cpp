// Entry-point table and the pieces of the start-up sequence that fill it.
// Depends on: platform lookup and message boxes, the engine's window handle.
#include "render/gl_extensions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/orbisane.h"
#include "platform/platform.h"

namespace glx {
// Each list macro expands DEFINE once per entry, giving one namespace-scope pointer per entry
// point that stays null until a fetch function assigns it.
#define LUMIVARRE_GL_DEFINE(type, name) type name = nullptr;
LUMIVARRE_GL_MULTITEXTURE(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_BUFFER_OBJECTS(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_SHADER_OBJECTS_ARB(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_SHADER_OBJECTS_20(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_UNIFORMS_20(LUMIVARRE_GL_DEFINE)
LUMIVARRE_GL_VERTEX_ATTRIBS_20(LUMIVARRE_GL_DEFINE)
#undef LUMIVARRE_GL_DEFINE
}  // namespace glx

namespace {

// Hooks copied in by glxSetDriverHooks; a null member falls back to the platform lookup or to
// glGetString.
GlDriverHooks s_hooks;

// Goes through the hook when one is set, otherwise through platformGetProcAddress.
void* lookUp(const char* name) {
    return s_hooks.getProcAddress ? s_hooks.getProcAddress(name) : platformGetProcAddress(name);
}

// Each pointer takes whatever the lookup returns, null included; the callers
// decide which nulls matter.
#define LUMIVARRE_GL_FETCH(type, name) glx::name = reinterpret_cast<type>(lookUp(#name));
// Expands to "|| glx::name == nullptr" per entry, so written after false it forms one OR over the
// whole list.
#define LUMIVARRE_GL_IS_NULL(type, name) || glx::name == nullptr

}  // namespace

// Nothing is tested here; a null pointer stays null until a caller checks it.
void glxFetchMultitexture() { LUMIVARRE_GL_MULTITEXTURE(LUMIVARRE_GL_FETCH) }

void glxFetchBufferObjects() { LUMIVARRE_GL_BUFFER_OBJECTS(LUMIVARRE_GL_FETCH) }

// False when any framebuffer-object pointer came back null; the pointers are assigned either way.
bool glxFetchFramebufferObjects() {
    LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(LUMIVARRE_GL_FETCH)
    // All 17 are fetched before any is tested, so one missing name does not
    // leave later ones unfetched.
    const bool anyNull = false LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(LUMIVARRE_GL_IS_NULL);
    return !anyNull;
}

// ARB and 2.0 names are fetched alike; glxFirstMissingCalledEntryPoint later reports which of the
// called ones stayed null.
void glxFetchShaderFamilies() {
    LUMIVARRE_GL_SHADER_OBJECTS_ARB(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_SHADER_OBJECTS_20(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_UNIFORMS_20(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_VERTEX_ATTRIBS_20(LUMIVARRE_GL_FETCH)
}

#undef LUMIVARRE_GL_FETCH
#undef LUMIVARRE_GL_IS_NULL

// Returns the name of the first null pointer in table order, or nullptr when all 17 are present;
// if only glIsShader and glDeleteProgram are null, "glIsShader" comes back.
const char* glxFirstMissingCalledEntryPoint() {
    struct Called {
        const char* name;
        const void* pointer;
    };
    // What PostProcessor and ShaderHolder call, in the order they first need it.
    const Called called[] = {
        {"glActiveTextureARB", reinterpret_cast<const void*>(glx::glActiveTextureARB)},
        {"glMultiTexCoord2fARB", reinterpret_cast<const void*>(glx::glMultiTexCoord2fARB)},
        {"glCreateProgramObjectARB", reinterpret_cast<const void*>(glx::glCreateProgramObjectARB)},
        {"glCreateShaderObjectARB", reinterpret_cast<const void*>(glx::glCreateShaderObjectARB)},
        {"glShaderSourceARB", reinterpret_cast<const void*>(glx::glShaderSourceARB)},
        {"glCompileShaderARB", reinterpret_cast<const void*>(glx::glCompileShaderARB)},
        {"glAttachObjectARB", reinterpret_cast<const void*>(glx::glAttachObjectARB)},
        {"glLinkProgramARB", reinterpret_cast<const void*>(glx::glLinkProgramARB)},
        {"glUseProgramObjectARB", reinterpret_cast<const void*>(glx::glUseProgramObjectARB)},
        {"glGetUniformLocationARB", reinterpret_cast<const void*>(glx::glGetUniformLocationARB)},
        {"glUniform1fARB", reinterpret_cast<const void*>(glx::glUniform1fARB)},
        {"glUniform1iARB", reinterpret_cast<const void*>(glx::glUniform1iARB)},
        {"glIsShader", reinterpret_cast<const void*>(glx::glIsShader)},
        {"glGetShaderInfoLog", reinterpret_cast<const void*>(glx::glGetShaderInfoLog)},
        {"glGetProgramInfoLog", reinterpret_cast<const void*>(glx::glGetProgramInfoLog)},
        {"glDeleteShader", reinterpret_cast<const void*>(glx::glDeleteShader)},
        {"glDeleteProgram", reinterpret_cast<const void*>(glx::glDeleteProgram)},
    };
    for (const Called& entry : called) {
        if (entry.pointer == nullptr) return entry.name;
    }
    return nullptr;
}

// A null answer from the hook or from glGetString becomes the empty string, so the result can
// always be searched.
const char* glxExtensionString() {
    const char* extensions = s_hooks.extensionString
                                 ? s_hooks.extensionString()
                                 : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions ? extensions : "";
}

// A plain substring search over the whole list; `extensions` must not be null, which
// glxExtensionString guarantees.
bool glxHasExtension(const char* extensions, const char* name) {
    return std::strstr(extensions, name) != nullptr;
}

// The box is owned by the engine's window; the exit follows with the caller's code.
void glxFatal(const char* text, const char* caption, unsigned style, int exitCode) {
    platformMessageBox(orbGetHWND(), text, caption, style);
    platformExit(exitCode);
}

// Stored by value and read by every later lookup, so it must be set before the fetch functions
// run.
void glxSetDriverHooks(const GlDriverHooks& hooks) { s_hooks = hooks; }

// Ignores the hooks, so a hook that calls this does not loop back into itself.
void* glxDriverGetProcAddress(const char* name) { return platformGetProcAddress(name); }
