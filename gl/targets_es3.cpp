// The OpenGL ES 3 back end's render targets: ES 3.0 framebuffer objects over
// the back end's RGBA8 textures, with 24-bit depth renderbuffers. ES 3.0 has
// all the render chain checks for, so nothing is ever missing.
// Depends on: gl/targets_es3.h, gl/draw_es3.h (drawQueued), gl/es3_gl.h.
#include "gl/targets_es3.h"

#if !defined(_WIN32)

#include "gl/draw_es3.h"
#include "gl/es3_gl.h"

namespace gx_es3 {

GxMissing missingForTargets() { return {}; }
GxMissing missingForPrograms() { return {}; }

GxFramebuffer makeFramebuffer() {
    GxFramebuffer framebuffer;
    gl.glGenFramebuffers(1, &framebuffer.id);
    return framebuffer;
}

GxRenderbuffer makeRenderbuffer() {
    GxRenderbuffer renderbuffer;
    gl.glGenRenderbuffers(1, &renderbuffer.id);
    return renderbuffer;
}

void depthStorage(GxRenderbuffer depth, int width, int height) {
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depth.id);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
}

void deleteFramebuffer(GxFramebuffer& framebuffer) {
    if (framebuffer.id != 0) {
        drawQueued();  // it may be the one the queue is meant for
        gl.glDeleteFramebuffers(1, &framebuffer.id);
    }
    framebuffer = {};
}

void deleteRenderbuffer(GxRenderbuffer& renderbuffer) {
    if (renderbuffer.id != 0) gl.glDeleteRenderbuffers(1, &renderbuffer.id);
    renderbuffer = {};
}

void attachColourAndDepth(unsigned int texture, GxRenderbuffer depth) {
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.id);
}

GxStatus framebufferStatus() {
    const GLenum code = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    switch (code) {
        case GL_FRAMEBUFFER_COMPLETE: return {GxFramebufferStatus::complete, code};
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return {GxFramebufferStatus::incompleteAttachment, code};
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return {GxFramebufferStatus::incompleteMissingAttachment, code};
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return {GxFramebufferStatus::incompleteDimensions, code};
        case GL_FRAMEBUFFER_UNSUPPORTED: return {GxFramebufferStatus::unsupported, code};
        default: return {GxFramebufferStatus::unknown, code};
    }
}

}  // namespace gx_es3

#else  // _WIN32: the back end never starts there (gl/draw_es3.cpp)
namespace gx_es3 {

GxMissing missingForTargets() { return {}; }
GxMissing missingForPrograms() { return {}; }
GxFramebuffer makeFramebuffer() { return {}; }
GxRenderbuffer makeRenderbuffer() { return {}; }
void depthStorage(GxRenderbuffer, int, int) {}
void deleteFramebuffer(GxFramebuffer& framebuffer) { framebuffer = {}; }
void deleteRenderbuffer(GxRenderbuffer& renderbuffer) { renderbuffer = {}; }
void attachColourAndDepth(unsigned int, GxRenderbuffer) {}
GxStatus framebufferStatus() { return {}; }

}  // namespace gx_es3
#endif
