// Off-screen targets of the post-processing chain: one framebuffer object with
// its own 24-bit depth renderbuffer per square size (1024, 512, 256, 128) and
// six colour textures that the passes attach as they go. Sizes are fixed; a
// window of any size captures into 1024x1024.
// init() also runs the driver checks and fills the entry-point table
// (render/gl_extensions.h); it either succeeds or ends the process.
#pragma once

#include <GL/gl.h>

class RenderTargets {
public:
    bool initialised = false;
    GLuint fbo1024 = 0, fbo512 = 0, fbo256 = 0, fbo128 = 0;
    GLuint depth1024 = 0, depth512 = 0, depth256 = 0, depth128 = 0;
    GLuint capture1024 = 0;           // the frame a scene renders
    GLuint work512a = 0, work512b = 0;  // ping-pong pair
    GLuint work256 = 0;
    GLuint work128a = 0, work128b = 0;  // ping-pong pair

    // Checks the driver, fetches the entry points and creates every target.
    // Needs the engine's GL context current. Ends the process through exit()
    // (after a box, where there is one) when the driver falls short.
    void init();
    // Deletes what init created; nothing when init never ran.
    void release();

    // Draw into the target of that size with `texture` (of the same size) as
    // its colour image; the viewport covers the target. An incomplete
    // framebuffer is logged under "bindTextureFBO" and drawing goes on.
    void bindTextureFBO1024(GLuint texture);
    void bindTextureFBO512(GLuint texture);
    void bindTextureFBO256(GLuint texture);
    void bindTextureFBO128(GLuint texture);
    // Back to the window, with the engine's window viewport.
    void unbindFBO();

    // True when the bound framebuffer is complete; logs and returns false when
    // it is incomplete; ends the process (code 0) when the driver calls it
    // unsupported or answers with a code it does not know.
    bool checkFramebufferStatus(const char* name);

private:
    void createTargets();
    void bindTextureFBO(GLuint fbo, GLuint depth, GLsizei size, GLuint texture);
};

extern RenderTargets g_renderTargets;
