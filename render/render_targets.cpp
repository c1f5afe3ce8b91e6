// Driver checks, entry-point loading and creation of the off-screen targets.
// The order of checks and the texts of the refusals are the show's start-up
// contract: each refusal is a box (or nothing) and a fixed exit code.
#include "render/render_targets.h"

#include <cstdio>
#include <cstdlib>

#include "engine/orbisane.h"
#include "gl/desktop_gl.h"
#include "platform/platform.h"
#include "render/render_messages.h"

RenderTargets g_renderTargets;

namespace {

constexpr unsigned kWarningBox = kBoxOk | kBoxIconWarning | kBoxTopmost;
constexpr unsigned kErrorBox = kBoxOk | kBoxIconError | kBoxTopmost;

// Tested in this order; the walk stops at the first empty slot.
const char* const kRequiredShaderExtensions[64] = {
    "GL_ARB_fragment_shader", "GL_ARB_fragment_program", "GL_ARB_shading_language_100",
    "GL_ARB_vertex_shader",   "GL_ARB_shader_objects",   "GL_ARB_shadow",
    "GL_ARB_depth_texture",
};

// The first entry point that the passes or the shader library call but that
// the driver did not give us (multitexture first, then the shader names, then
// the scenes' indexed draw);
// null when all are there.
const char* firstMissingCalledEntryPoint() {
    struct Called {
        const char* name;
        const void* pointer;
    };
    // What PostProcessor and ShaderHolder call, in the order they first need it.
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

// Status codes the table answers with a log line.
const char* incompleteMessage(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: return render_text::kIncompleteAttachment;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
            return render_text::kIncompleteMissingAttachment;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: return render_text::kIncompleteDimensions;
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: return render_text::kIncompleteFormats;
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: return render_text::kIncompleteDrawBuffer;
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: return render_text::kIncompleteReadBuffer;
        default: return nullptr;
    }
}

// Ends the process on the two statuses that make the chain impossible.
// The exit code 0 is the show's; the log line is there so that the end is
// never silent.
[[noreturn]] void stopOnStatus(const char* name, GLenum status) {
    if (status == GL_FRAMEBUFFER_UNSUPPORTED_EXT) {
        refuseStart(render_text::kFramebufferUnsupported, render_text::kCaptionError, kWarningBox, 0);
    }
    orbMsg(render_text::kUnknownFramebufferStatus, name, static_cast<unsigned>(status));
    platformExit(0);
}

GLuint makeColourTexture(GLsizei size) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Internal format 4: four components at the driver's precision.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, size, size, 0, GL_RGB, GL_FLOAT, nullptr);
    return texture;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

void refuseStart(const char* text, const char* caption, unsigned style, int exitCode) {
    platformMessageBox(orbGetHWND(), text, caption, style);
    platformExit(exitCode);
}

void RenderTargets::init() {
    initialised = true;
    glxFetchMultitexture();

    const char* extensions = glxExtensionString();
    if (!glxHasExtension(extensions, "GL_ARB_vertex_buffer_object")) {
        refuseStart(render_text::kNoVertexBufferObject, render_text::kCaptionError, kWarningBox, -1);
    }
    glxFetchBufferObjects();

    // Searched without the "GL_" prefix, so the standard name matches as well.
    if (!glxHasExtension(extensions, "EXT_framebuffer_object")) {
        refuseStart(render_text::kNoFramebufferObject, render_text::kCaptionError, kWarningBox, -1);
    }
    if (!glxFetchFramebufferObjects()) {
        refuseStart(render_text::kFramebufferFunctionsMissing, render_text::kCaptionError,
                 kWarningBox, -1);
    }

    createTargets();

    extensions = glxExtensionString();
    for (int i = 0; i < 64 && kRequiredShaderExtensions[i] != nullptr; ++i) {
        if (!glxHasExtension(extensions, kRequiredShaderExtensions[i])) {
            refuseStart(render_text::kNoShaderExtensions, render_text::kCaptionErrorBang, kErrorBox,
                     0);
        }
    }
    glxFetchShaderFamilies();

    // Nothing above null-tests the names the passes and the shader library
    // call; a driver without one would crash on the first frame instead.
    if (const char* missing = firstMissingCalledEntryPoint()) {
        char text[256];
        std::snprintf(text, sizeof text, render_text::kEntryPointMissingFormat, missing);
        refuseStart(text, render_text::kCaptionError, kWarningBox, -1);
    }
}

void RenderTargets::createTargets() {
    glx.glGenFramebuffersEXT(1, &fbo1024);
    glx.glGenFramebuffersEXT(1, &fbo512);
    glx.glGenFramebuffersEXT(1, &fbo256);
    glx.glGenFramebuffersEXT(1, &fbo128);
    glx.glGenRenderbuffersEXT(1, &depth1024);
    glx.glGenRenderbuffersEXT(1, &depth512);
    glx.glGenRenderbuffersEXT(1, &depth256);
    glx.glGenRenderbuffersEXT(1, &depth128);

    const struct {
        GLuint renderbuffer;
        GLsizei size;
    } depths[] = {{depth1024, 1024}, {depth512, 512}, {depth256, 256}, {depth128, 128}};
    for (const auto& depth : depths) {
        glx.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth.renderbuffer);
        glx.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, depth.size, depth.size);
    }

    // Asked of the window's framebuffer: none of the chain's own is bound yet.
    const GLenum status = glx.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) stopOnStatus("RenderTargets::init", status);

    capture1024 = makeColourTexture(1024);
    work512a = makeColourTexture(512);
    work512b = makeColourTexture(512);
    work256 = makeColourTexture(256);
    work128a = makeColourTexture(128);
    work128b = makeColourTexture(128);

    // Every texture gets its framebuffer now, once; the passes then only bind.
    glx.glGenFramebuffersEXT(1, &fbo512b);
    glx.glGenFramebuffersEXT(1, &fbo128b);
    slots1024_[0] = {fbo1024, 0};
    slots512_[0] = {fbo512, 0};
    slots512_[1] = {fbo512b, 0};
    slots256_[0] = {fbo256, 0};
    slots128_[0] = {fbo128, 0};
    slots128_[1] = {fbo128b, 0};
    attachColour(slots1024_[0], depth1024, capture1024);
    attachColour(slots512_[0], depth512, work512a);
    attachColour(slots512_[1], depth512, work512b);
    attachColour(slots256_[0], depth256, work256);
    attachColour(slots128_[0], depth128, work128a);
    attachColour(slots128_[1], depth128, work128b);

    orbBindFramebuffer(orbGetWindowFramebuffer());
}

// ---------------------------------------------------------------------------
// >>release
// ---------------------------------------------------------------------------

void RenderTargets::release() {
    if (!initialised) return;
    // Names are zeroed as they go, so a second release deletes nothing that
    // the driver may since have handed to someone else.
    for (GLuint* texture : {&capture1024, &work512a, &work512b, &work256, &work128a, &work128b}) {
        glDeleteTextures(1, texture);
        *texture = 0;
    }
    for (GLuint* fbo : {&fbo1024, &fbo512, &fbo256, &fbo128, &fbo512b, &fbo128b}) {
        glx.glDeleteFramebuffersEXT(1, fbo);
        *fbo = 0;
    }
    for (Slot* slot : {&slots1024_[0], &slots512_[0], &slots512_[1], &slots256_[0], &slots128_[0], &slots128_[1]})
        *slot = Slot{};
    for (GLuint* depth : {&depth1024, &depth512, &depth256, &depth128}) {
        glx.glDeleteRenderbuffersEXT(1, depth);
        *depth = 0;
    }
}

// ---------------------------------------------------------------------------
// >>bind
// ---------------------------------------------------------------------------

// Binds the slot's framebuffer and makes `texture` its colour image (with the
// depth renderbuffer of its size), then checks it: the attachments never
// change afterwards without coming through here, so neither does its status.
void RenderTargets::attachColour(Slot& slot, GLuint depth, GLuint texture) {
    orbBindFramebuffer(slot.fbo);
    glx.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glx.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    slot.attached = texture;
    checkFramebufferStatus("bindTextureFBO");  // drawing goes on either way
}

template <int N>
void RenderTargets::bindTextureFBO(Slot (&slots)[N], GLuint depth, GLsizei size, GLuint texture) {
    Slot* hit = nullptr;
    for (Slot& slot : slots) {
        if (slot.attached == texture && texture != 0) hit = &slot;
    }
    if (hit) {
        orbBindFramebuffer(hit->fbo);
    } else {
        // A texture of the caller's own: the size's first framebuffer takes it
        // (and gives its usual texture back on that texture's next bind).
        attachColour(slots[0], depth, texture);
    }
    glViewport(0, 0, size, size);
}

void RenderTargets::bindTextureFBO1024(GLuint texture) {
    bindTextureFBO(slots1024_, depth1024, 1024, texture);
}
void RenderTargets::bindTextureFBO512(GLuint texture) {
    bindTextureFBO(slots512_, depth512, 512, texture);
}
void RenderTargets::bindTextureFBO256(GLuint texture) {
    bindTextureFBO(slots256_, depth256, 256, texture);
}
void RenderTargets::bindTextureFBO128(GLuint texture) {
    bindTextureFBO(slots128_, depth128, 128, texture);
}

// The window is the engine's picture framebuffer, which it puts on the real
// window when the frame is presented.
void RenderTargets::unbindFBO() {
    orbBindFramebuffer(orbGetWindowFramebuffer());
    orbResetViewport();
}

bool RenderTargets::checkFramebufferStatus(const char* name) {
    const GLenum status = glx.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    if (const char* message = incompleteMessage(status)) {
        orbMsg(message, name);
        return false;
    }
    stopOnStatus(name, status);
}
