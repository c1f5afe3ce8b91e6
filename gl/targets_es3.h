// The OpenGL ES 3 back end of gl/targets.h: one function for each of its gx
// functions, with the same meaning. gl/targets_desktop.cpp hands every call
// here when es3 is selected.
// Depends on: gl/targets.h.
#pragma once

#include "gl/targets.h"

namespace gx_es3 {

GxMissing missingForTargets();
GxMissing missingForPrograms();
GxFramebuffer makeFramebuffer();
GxRenderbuffer makeRenderbuffer();
void depthStorage(GxRenderbuffer depth, int width, int height);
void deleteFramebuffer(GxFramebuffer& framebuffer);
void deleteRenderbuffer(GxRenderbuffer& renderbuffer);
void attachColourAndDepth(unsigned int texture, GxRenderbuffer depth);
GxStatus framebufferStatus();

}  // namespace gx_es3
