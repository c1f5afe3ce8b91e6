// Off-screen targets of the post-processing chain: one framebuffer object with
// its own 24-bit depth renderbuffer per square size (1024, 512, 256, 128) and
// six colour textures. Each texture is attached once, at init, to a
// framebuffer of its size (the second texture of each ping-pong pair to a
// framebuffer of its own), so a bind during the show is a bind and nothing
// else: no re-attachment, no completeness check. Sizes are fixed; a window of
// any size captures into 1024x1024.
// init() also runs the drawing layer's driver checks (gl/targets.h) and
// turns what they find missing into the show's refusals; it either succeeds
// or ends the process.
// Depends on: gl/targets.h, gl/draw.h (textures, viewport), the engine's
// picture framebuffer (orbBindFramebuffer).
#pragma once

#include "gl/targets.h"

class RenderTargets {
public:
    bool initialised = false;
    GxFramebuffer fbo1024, fbo512, fbo256, fbo128;
    GxRenderbuffer depth1024, depth512, depth256, depth128;
    // Colour textures (gl/draw.h's texture names).
    unsigned int capture1024 = 0;           // the frame a scene renders
    unsigned int work512a = 0, work512b = 0;  // ping-pong pair
    unsigned int work256 = 0;
    unsigned int work128a = 0, work128b = 0;  // ping-pong pair
    // Framebuffers holding the second texture of each pair, with the depth
    // renderbuffer of their size.
    GxFramebuffer fbo512b, fbo128b;

    // Checks the driver, fetches the entry points and creates every target.
    // Needs the engine's GL context current. Ends the process through exit()
    // (after a box, where there is one) when the driver falls short.
    void init();
    // Deletes what init created; nothing when init never ran.
    void release();

    // Draw into the target of that size with `texture` (of the same size) as
    // its colour image; the viewport covers the target. A texture already
    // attached to a framebuffer of that size is only bound; any other is
    // attached to the size's first framebuffer and checked there. An
    // incomplete framebuffer is logged under "bindTextureFBO" (at init for the
    // six textures) and drawing goes on.
    void bindTextureFBO1024(unsigned int texture);
    void bindTextureFBO512(unsigned int texture);
    void bindTextureFBO256(unsigned int texture);
    void bindTextureFBO128(unsigned int texture);
    // Back to the window, with the engine's window viewport.
    void unbindFBO();

    // True when the bound framebuffer is complete; logs and returns false when
    // it is incomplete; ends the process (code 0) when the driver calls it
    // unsupported or answers with a code it does not know.
    bool checkFramebufferStatus(const char* name);

private:
    // What each framebuffer has attached as its colour image, so a bind knows
    // whether to attach.
    struct Slot {
        GxFramebuffer fbo;
        unsigned int attached;
    };
    Slot slots1024_[1] = {}, slots512_[2] = {}, slots256_[1] = {}, slots128_[2] = {};

    void createTargets();
    void attachColour(Slot& slot, GxRenderbuffer depth, unsigned int texture);
    template <int N>
    void bindTextureFBO(Slot (&slots)[N], GxRenderbuffer depth, int size, unsigned int texture);
};

extern RenderTargets g_renderTargets;

// Shows a modal, topmost box owned by the show window and leaves the process
// through the C run-time exit (so -1 reaches the shell as 255). The show's own
// shut-down does not run: these are start-up refusals.
[[noreturn]] void refuseStart(const char* text, const char* caption, unsigned style, int exitCode);
