// Placeholder of the OpenGL ES 3 back end's render targets: ES 3.0 has all
// the render chain checks for, so nothing is missing; the back end refuses to
// start (gl/draw_es3.cpp), so the rest is never reached.
// Depends on: gl/targets_es3.h.
#include "gl/targets_es3.h"

namespace gx_es3 {

GxMissing missingForTargets() { return {}; }
GxMissing missingForPrograms() { return {}; }
GxFramebuffer makeFramebuffer() { return {}; }
GxRenderbuffer makeRenderbuffer() { return {}; }
void depthStorage(GxRenderbuffer, int, int) {}
void deleteFramebuffer(GxFramebuffer& framebuffer) { framebuffer = {}; }
void deleteRenderbuffer(GxRenderbuffer& renderbuffer) { renderbuffer = {}; }
void bindFramebuffer(GxFramebuffer) {}
void attachColourAndDepth(unsigned int, GxRenderbuffer) {}
GxStatus framebufferStatus() { return {}; }

}  // namespace gx_es3
