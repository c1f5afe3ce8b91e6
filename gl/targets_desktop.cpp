// The desktop back end of gl/targets.h: EXT_framebuffer_object through the
// entry-point table, and the render chain's driver checks, which fill the
// table family by family in the order the checks run.
// Depends on: gl/targets.h, gl/targets_es3.h, gl/desktop_gl.h.
#include "gl/targets.h"

#include "gl/desktop_gl.h"
#include "gl/targets_es3.h"

namespace {

inline bool es3() { return !kGxDesktopBuilt || gxSelected() == GxBackEnd::es3; }

// Tested in this order; the walk stops at the first empty slot.
const char* const kRequiredShaderExtensions[64] = {
    "GL_ARB_fragment_shader", "GL_ARB_fragment_program", "GL_ARB_shading_language_100",
    "GL_ARB_vertex_shader",   "GL_ARB_shader_objects",   "GL_ARB_shadow",
    "GL_ARB_depth_texture",
};

// The first entry point that the passes or the programs call but that the
// driver did not give us (multitexture first, then the shader names, then
// the scenes' indexed draw); null when all are there.
const char* firstMissingCalledEntryPoint() {
    struct Called {
        const char* name;
        const void* pointer;
    };
    // What the passes and gl/programs_desktop.cpp call, in the order they first need it.
    const Called called[] = {
        {"glActiveTextureARB", reinterpret_cast<const void*>(glx.glActiveTextureARB)},
        {"glMultiTexCoord2fARB", reinterpret_cast<const void*>(glx.glMultiTexCoord2fARB)},
        {"glCreateProgramObjectARB", reinterpret_cast<const void*>(glx.glCreateProgramObjectARB)},
        {"glCreateShaderObjectARB", reinterpret_cast<const void*>(glx.glCreateShaderObjectARB)},
        {"glShaderSourceARB", reinterpret_cast<const void*>(glx.glShaderSourceARB)},
        {"glCompileShaderARB", reinterpret_cast<const void*>(glx.glCompileShaderARB)},
        {"glAttachObjectARB", reinterpret_cast<const void*>(glx.glAttachObjectARB)},
        {"glLinkProgramARB", reinterpret_cast<const void*>(glx.glLinkProgramARB)},
        {"glUseProgramObjectARB", reinterpret_cast<const void*>(glx.glUseProgramObjectARB)},
        {"glGetUniformLocationARB", reinterpret_cast<const void*>(glx.glGetUniformLocationARB)},
        {"glUniform1fARB", reinterpret_cast<const void*>(glx.glUniform1fARB)},
        {"glUniform1iARB", reinterpret_cast<const void*>(glx.glUniform1iARB)},
        {"glIsShader", reinterpret_cast<const void*>(glx.glIsShader)},
        {"glGetShaderInfoLog", reinterpret_cast<const void*>(glx.glGetShaderInfoLog)},
        {"glGetProgramInfoLog", reinterpret_cast<const void*>(glx.glGetProgramInfoLog)},
        {"glDeleteShader", reinterpret_cast<const void*>(glx.glDeleteShader)},
        {"glDeleteProgram", reinterpret_cast<const void*>(glx.glDeleteProgram)},
        // and the scenes' indexed draws
        {"glDrawRangeElements", reinterpret_cast<const void*>(glx.glDrawRangeElements)},
    };
    for (const Called& entry : called) {
        if (entry.pointer == nullptr) return entry.name;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>driver checks
// ---------------------------------------------------------------------------

GxMissing gxMissingForTargets() {
    if (es3()) return gx_es3::missingForTargets();
    glxFetchMultitexture();
    const char* extensions = glxExtensionString();
    if (!glxHasExtension(extensions, "GL_ARB_vertex_buffer_object")) return {GxLack::vertexBuffers};
    glxFetchBufferObjects();
    // Searched without the "GL_" prefix, so the standard name matches as well.
    if (!glxHasExtension(extensions, "EXT_framebuffer_object")) return {GxLack::framebufferObjects};
    if (!glxFetchFramebufferObjects()) return {GxLack::framebufferFunctions};
    return {};
}

GxMissing gxMissingForPrograms() {
    if (es3()) return gx_es3::missingForPrograms();
    // Read afresh: the string is the driver's, and the targets came between.
    const char* extensions = glxExtensionString();
    for (int i = 0; i < 64 && kRequiredShaderExtensions[i] != nullptr; ++i) {
        if (!glxHasExtension(extensions, kRequiredShaderExtensions[i])) return {GxLack::shaderExtensions};
    }
    glxFetchShaderFamilies();
    // Nothing above null-tests the names the passes and the programs call; a
    // driver without one would crash on the first frame instead.
    if (const char* missing = firstMissingCalledEntryPoint()) return {GxLack::entryPoint, missing};
    return {};
}

// ---------------------------------------------------------------------------
// >>targets
// ---------------------------------------------------------------------------

GxFramebuffer gxMakeFramebuffer() {
    if (es3()) return gx_es3::makeFramebuffer();
    GxFramebuffer framebuffer;
    glx.glGenFramebuffersEXT(1, &framebuffer.id);
    return framebuffer;
}

GxRenderbuffer gxMakeRenderbuffer() {
    if (es3()) return gx_es3::makeRenderbuffer();
    GxRenderbuffer renderbuffer;
    glx.glGenRenderbuffersEXT(1, &renderbuffer.id);
    return renderbuffer;
}

void gxDepthStorage(GxRenderbuffer depth, int width, int height) {
    if (es3()) return gx_es3::depthStorage(depth, width, height);
    glx.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth.id);
    glx.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
}

void gxDeleteFramebuffer(GxFramebuffer& framebuffer) {
    if (es3()) return gx_es3::deleteFramebuffer(framebuffer);
    glx.glDeleteFramebuffersEXT(1, &framebuffer.id);
    framebuffer = {};
}

void gxDeleteRenderbuffer(GxRenderbuffer& renderbuffer) {
    if (es3()) return gx_es3::deleteRenderbuffer(renderbuffer);
    glx.glDeleteRenderbuffersEXT(1, &renderbuffer.id);
    renderbuffer = {};
}

void gxAttachColourAndDepth(unsigned int texture, GxRenderbuffer depth) {
    if (es3()) return gx_es3::attachColourAndDepth(texture, depth);
    glx.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glx.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth.id);
}

GxStatus gxFramebufferStatus() {
    if (es3()) return gx_es3::framebufferStatus();
    const GLenum code = glx.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    switch (code) {
        case GL_FRAMEBUFFER_COMPLETE_EXT: return {GxFramebufferStatus::complete, code};
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: return {GxFramebufferStatus::incompleteAttachment, code};
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
            return {GxFramebufferStatus::incompleteMissingAttachment, code};
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: return {GxFramebufferStatus::incompleteDimensions, code};
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: return {GxFramebufferStatus::incompleteFormats, code};
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: return {GxFramebufferStatus::incompleteDrawBuffer, code};
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: return {GxFramebufferStatus::incompleteReadBuffer, code};
        case GL_FRAMEBUFFER_UNSUPPORTED_EXT: return {GxFramebufferStatus::unsupported, code};
        default: return {GxFramebufferStatus::unknown, code};
    }
}
