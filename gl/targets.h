// Render targets of the drawing layer: framebuffers that draw into a colour
// texture (made with gxMakeTexture) over a depth renderbuffer, their binding
// and their status, and the driver checks the render chain's start-up makes
// before it relies on targets and programs. A back end that always has what
// is checked (ES 3) answers "nothing missing".
// Depends on: gl/draw.h (the back end, textures).
#pragma once

#include "gl/draw.h"

// Typed names, so a renderbuffer is never bound as a framebuffer, nor the
// other way round. Id 0 is GL's: the window's framebuffer / no renderbuffer.
struct GxFramebuffer {
    unsigned int id = 0;
};
struct GxRenderbuffer {
    unsigned int id = 0;
};

// ---------------------------------------------------------------------------
// >>driver checks: what the render chain needs, checked in this order
// ---------------------------------------------------------------------------

enum class GxLack {
    nothing,
    vertexBuffers,         // no buffer objects (GL_ARB_vertex_buffer_object)
    framebufferObjects,    // no framebuffer objects (EXT_framebuffer_object)
    framebufferFunctions,  // the extension is there but not all of its functions
    shaderExtensions,      // a shader extension the programs need is not there
    entryPoint,            // a function the passes or programs call is not there
};

struct GxMissing {
    GxLack lack = GxLack::nothing;
    const char* entryPoint = nullptr;  // its name, for GxLack::entryPoint
};

// Before any target is made: buffer and framebuffer objects (fetching their
// entry points as it goes).
GxMissing gxMissingForTargets();
// After the targets are made: the shader extensions and every function the
// passes, the programs and the scenes' indexed draws call.
GxMissing gxMissingForPrograms();

// ---------------------------------------------------------------------------
// >>targets
// ---------------------------------------------------------------------------

GxFramebuffer gxMakeFramebuffer();
GxRenderbuffer gxMakeRenderbuffer();
// Gives the renderbuffer 24-bit depth storage of w x h (and leaves it bound).
void gxDepthStorage(GxRenderbuffer depth, int width, int height);
// Deletes and sets the name to 0, so a second delete deletes nothing.
void gxDeleteFramebuffer(GxFramebuffer& framebuffer);
void gxDeleteRenderbuffer(GxRenderbuffer& renderbuffer);

// Makes `texture` the colour image and `depth` the depth image of the bound
// framebuffer.
void gxAttachColourAndDepth(unsigned int texture, GxRenderbuffer depth);

enum class GxFramebufferStatus {
    complete,
    incompleteAttachment,
    incompleteMissingAttachment,
    incompleteDimensions,
    incompleteFormats,
    incompleteDrawBuffer,
    incompleteReadBuffer,
    unsupported,  // the driver cannot draw into this combination at all
    unknown,      // a code the layer does not know (see `code`)
};

struct GxStatus {
    GxFramebufferStatus status = GxFramebufferStatus::complete;
    unsigned int code = 0;  // the driver's own code, for the log
};

// The bound framebuffer's status.
GxStatus gxFramebufferStatus();
