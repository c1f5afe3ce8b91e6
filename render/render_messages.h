// Every text the render chain shows or logs, in one list, so tests can assert
// on the exact wording. Boxes are fatal start-up refusals; log lines go
// through orbMsg (printf style, the placeholders noted beside each).
#pragma once

namespace render_text {

// >>boxes: captions
constexpr const char* kCaptionError = "ERROR";
constexpr const char* kCaptionErrorBang = "Error!";

// >>boxes: start-up refusals (the wording is the show's own, typos included)
constexpr const char* kNoVertexBufferObject =
    "Your graphics card doesn't support the needed extensions.\n"
    "(GL_ARB_vertex_buffer_object extension was not found)";
constexpr const char* kNoFramebufferObject =
    "Your hraphics card didn't support framebufferobjects.\n"
    "Try updating your video card drivers \n"
    "(EXT_framebuffer_object extension was not found)";
constexpr const char* kFramebufferFunctionsMissing =
    "Could not get FBO working.\n"
    "One or more EXT_framebuffer_object functions were not found.";
constexpr const char* kFramebufferUnsupported = "GL_FRAMEBUFFER_UNSUPPORTED_EXT!";
constexpr const char* kNoShaderExtensions =
    "Your graphics card doesn't support the needed extensions.\n"
    "No required OpenGL extensions available. \n"
    "[GL_ARB_*]";
// An entry point the passes or the shader library call was not exported;
// %s is its name. Without this the first frame would jump through null.
constexpr const char* kEntryPointMissingFormat =
    "Your graphics card doesn't support the needed extensions.\n"
    "(%s function was not found)";

// >>log: framebuffer status; %s is the name passed to checkFramebufferStatus
constexpr const char* kIncompleteAttachment =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT - Framebuffer incomplete,incomplete attachment\n";
constexpr const char* kIncompleteMissingAttachment =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT - Framebuffer incomplete,missing "
    "attachment\n";
constexpr const char* kIncompleteDimensions =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT - Framebuffer incomplete,attached images must "
    "have same dimensions\n";
constexpr const char* kIncompleteFormats =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT - Framebuffer incomplete,attached images must have "
    "same format\n";
constexpr const char* kIncompleteDrawBuffer =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT - Framebuffer incomplete,missing draw buffer\n";
constexpr const char* kIncompleteReadBuffer =
    "%s: GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT - Framebuffer incomplete,missing read buffer\n";
// The process then ends with code 0 and no box; this line says why.
// %s is the name, %04X the status.
constexpr const char* kUnknownFramebufferStatus =
    "%s: framebuffer status 0x%04X is not usable, stopping\n";

// >>log: shader library
constexpr const char* kShadersInitializing = "ShaderHolder::init() : Initializing shaders\n";
constexpr const char* kShadersCreated = "ShaderHolder::init() : Shaders created\n";
constexpr const char* kShadersReleased = "ShaderHolder::deinit() : Shaders released\n";
// uniform name, then program name
constexpr const char* kUniformNotFound = "Error: can't find uniform variable %s from %s\n";
// program name, then the driver's link log (shown only when it is not empty)
constexpr const char* kLinkLog = "%s: link log:\n%s\n";

}  // namespace render_text
