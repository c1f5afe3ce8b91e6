// The desktop entry-point table, its fetch steps and the driver seam.
// Depends on: platform/platform.h (the GL lookup).
#include "gl/desktop_gl.h"

#include <cstring>

#include "platform/platform.h"

// Static storage starts every pointer and both hooks at null, so nothing is fetched and the real
// driver is used until hooks are set.
DesktopGlTable glx;

namespace {

// A test's lookup, once set, answers every name; the platform lookup is not tried as a fallback.
void* lookUp(const char* name) {
    return glx.driver.getProcAddress ? glx.driver.getProcAddress(name) : platformGetProcAddress(name);
}

// FETCH turns each family entry into an assignment. IS_NULL turns it into an || term, so false
// followed by a family becomes one boolean expression.
#define LUMIVARRE_GL_FETCH(type, name) glx.name = reinterpret_cast<type>(lookUp(#name));
#define LUMIVARRE_GL_IS_NULL(type, name) || glx.name == nullptr

}  // namespace

void glxForgetEntryPoints() {
    const GlDriverHooks driver = glx.driver;
    glx = DesktopGlTable{};
    glx.driver = driver;
}

void glxFetchMultitexture() { LUMIVARRE_GL_MULTITEXTURE(LUMIVARRE_GL_FETCH) }

void glxFetchBufferObjects() { LUMIVARRE_GL_BUFFER_OBJECTS(LUMIVARRE_GL_FETCH) }

bool glxFetchFramebufferObjects() {
    LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(LUMIVARRE_GL_FETCH)
    // All 17 are fetched before any is tested, so one missing name does not
    // leave later ones unfetched.
    const bool anyNull = false LUMIVARRE_GL_FRAMEBUFFER_OBJECTS(LUMIVARRE_GL_IS_NULL);
    return !anyNull;
}

void glxFetchShaderFamilies() {
    LUMIVARRE_GL_SHADER_OBJECTS_ARB(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_SHADER_OBJECTS_20(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_UNIFORMS_20(LUMIVARRE_GL_FETCH)
    LUMIVARRE_GL_VERTEX_ATTRIBS_20(LUMIVARRE_GL_FETCH)
}

void glxFetchFramebufferBlit() { LUMIVARRE_GL_FRAMEBUFFER_BLIT(LUMIVARRE_GL_FETCH) }

void glxFetchFramebufferMultisample() { LUMIVARRE_GL_FRAMEBUFFER_MULTISAMPLE(LUMIVARRE_GL_FETCH) }

void glxFetchFirstSampleReadout() { LUMIVARRE_GL_FIRST_SAMPLE_READOUT(LUMIVARRE_GL_FETCH) }

void glxFetchTimerQueries() { LUMIVARRE_GL_TIMER_QUERIES(LUMIVARRE_GL_FETCH) }

#undef LUMIVARRE_GL_FETCH
#undef LUMIVARRE_GL_IS_NULL

// A hook, when set, replaces glGetString, which otherwise needs a current context.
const char* glxExtensionString() {
    const char* extensions = glx.driver.extensionString
                                 ? glx.driver.extensionString()
                                 : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions ? extensions : "";
}

bool glxHasExtension(const char* extensions, const char* name) {
    return std::strstr(extensions, name) != nullptr;
}

bool glxHasExtensionWord(const char* extensions, const char* name) {
    const size_t n = std::strlen(name);
    if (n == 0) return false;  // an empty name would match nowhere and everywhere
    // A hit that is only part of a longer name is stepped past. Example: GL_ARB_shadow in
    // "GL_ARB_shadow_ambient GL_ARB_shadow" is rejected first because '_' follows it, then
    // accepted at the end, where '\0' follows.
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += n) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[n] == ' ' || at[n] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

void glxSetDriverHooks(const GlDriverHooks& hooks) { glx.driver = hooks; }

// Ignores the hooks, so a fake lookup can call this for the names it does not replace without
// calling itself.
void* glxDriverGetProcAddress(const char* name) { return platformGetProcAddress(name); }
