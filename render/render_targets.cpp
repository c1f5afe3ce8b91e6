// The render chain's start-up refusals and its off-screen targets. The checks
// themselves are the drawing layer's (gl/targets.h).
// The order of checks and the texts of the refusals are the show's start-up
// contract: each refusal is a box (or nothing) and a fixed exit code.
#include "render/render_targets.h"

#include <cstdio>
#include <cstdlib>

#include "engine/orbisane.h"
#include "gl/draw.h"
#include "gl/targets.h"
#include "platform/platform.h"
#include "render/render_messages.h"

RenderTargets g_renderTargets;

namespace {

constexpr unsigned kWarningBox = kBoxOk | kBoxIconWarning | kBoxTopmost;
constexpr unsigned kErrorBox = kBoxOk | kBoxIconError | kBoxTopmost;

// Statuses the table answers with a log line.
const char* incompleteMessage(GxFramebufferStatus status) {
    switch (status) {
        case GxFramebufferStatus::incompleteAttachment: return render_text::kIncompleteAttachment;
        case GxFramebufferStatus::incompleteMissingAttachment: return render_text::kIncompleteMissingAttachment;
        case GxFramebufferStatus::incompleteDimensions: return render_text::kIncompleteDimensions;
        case GxFramebufferStatus::incompleteFormats: return render_text::kIncompleteFormats;
        case GxFramebufferStatus::incompleteDrawBuffer: return render_text::kIncompleteDrawBuffer;
        case GxFramebufferStatus::incompleteReadBuffer: return render_text::kIncompleteReadBuffer;
        default: return nullptr;
    }
}

// Ends the process on the two statuses that make the chain impossible.
// The exit code 0 is the show's; the log line is there so that the end is
// never silent.
[[noreturn]] void stopOnStatus(const char* name, GxStatus status) {
    if (status.status == GxFramebufferStatus::unsupported) {
        refuseStart(render_text::kFramebufferUnsupported, render_text::kCaptionError, kWarningBox, 0);
    }
    orbMsg(render_text::kUnknownFramebufferStatus, name, status.code);
    platformExit(0);
}

// The refusal for what the driver lacks: each its own box and exit code.
void refuseMissing(const GxMissing& missing) {
    switch (missing.lack) {
        case GxLack::nothing: return;
        case GxLack::vertexBuffers:
            refuseStart(render_text::kNoVertexBufferObject, render_text::kCaptionError, kWarningBox, -1);
        case GxLack::framebufferObjects:
            refuseStart(render_text::kNoFramebufferObject, render_text::kCaptionError, kWarningBox, -1);
        case GxLack::framebufferFunctions:
            refuseStart(render_text::kFramebufferFunctionsMissing, render_text::kCaptionError, kWarningBox, -1);
        case GxLack::shaderExtensions:
            refuseStart(render_text::kNoShaderExtensions, render_text::kCaptionErrorBang, kErrorBox, 0);
        case GxLack::entryPoint: {
            char text[256];
            std::snprintf(text, sizeof text, render_text::kEntryPointMissingFormat, missing.entryPoint);
            refuseStart(text, render_text::kCaptionError, kWarningBox, -1);
        }
    }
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
    refuseMissing(gxMissingForTargets());
    createTargets();
    refuseMissing(gxMissingForPrograms());
}

void RenderTargets::createTargets() {
    fbo1024 = gxMakeFramebuffer();
    fbo512 = gxMakeFramebuffer();
    fbo256 = gxMakeFramebuffer();
    fbo128 = gxMakeFramebuffer();
    depth1024 = gxMakeRenderbuffer();
    depth512 = gxMakeRenderbuffer();
    depth256 = gxMakeRenderbuffer();
    depth128 = gxMakeRenderbuffer();

    const struct {
        GxRenderbuffer renderbuffer;
        int size;
    } depths[] = {{depth1024, 1024}, {depth512, 512}, {depth256, 256}, {depth128, 128}};
    for (const auto& depth : depths) gxDepthStorage(depth.renderbuffer, depth.size, depth.size);

    // Asked of the window's framebuffer: none of the chain's own is bound yet.
    const GxStatus status = gxFramebufferStatus();
    if (status.status != GxFramebufferStatus::complete) stopOnStatus("RenderTargets::init", status);

    // Clamped at the edges: the filter reaches the (black) border there.
    const struct {
        unsigned int* texture;
        int size;
    } colours[] = {{&capture1024, 1024}, {&work512a, 512}, {&work512b, 512},
                   {&work256, 256},      {&work128a, 128}, {&work128b, 128}};
    for (const auto& colour : colours)
        *colour.texture = gxMakeTexture(colour.size, colour.size, GxPixels::rgbFloatWork, nullptr, GxWrap::clamp);

    // Every texture gets its framebuffer now, once; the passes then only bind.
    fbo512b = gxMakeFramebuffer();
    fbo128b = gxMakeFramebuffer();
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
    for (unsigned int* texture : {&capture1024, &work512a, &work512b, &work256, &work128a, &work128b}) {
        gxDeleteTexture(*texture);
        *texture = 0;
    }
    for (GxFramebuffer* fbo : {&fbo1024, &fbo512, &fbo256, &fbo128, &fbo512b, &fbo128b}) gxDeleteFramebuffer(*fbo);
    for (Slot* slot : {&slots1024_[0], &slots512_[0], &slots512_[1], &slots256_[0], &slots128_[0], &slots128_[1]})
        *slot = Slot{};
    for (GxRenderbuffer* depth : {&depth1024, &depth512, &depth256, &depth128}) gxDeleteRenderbuffer(*depth);
}

// ---------------------------------------------------------------------------
// >>bind
// ---------------------------------------------------------------------------

// Binds the slot's framebuffer and makes `texture` its colour image (with the
// depth renderbuffer of its size), then checks it: the attachments never
// change afterwards without coming through here, so neither does its status.
void RenderTargets::attachColour(Slot& slot, GxRenderbuffer depth, unsigned int texture) {
    orbBindFramebuffer(slot.fbo.id);
    gxAttachColourAndDepth(texture, depth);
    slot.attached = texture;
    checkFramebufferStatus("bindTextureFBO");  // drawing goes on either way
}

template <int N>
void RenderTargets::bindTextureFBO(Slot (&slots)[N], GxRenderbuffer depth, int size, unsigned int texture) {
    Slot* hit = nullptr;
    for (Slot& slot : slots) {
        if (slot.attached == texture && texture != 0) hit = &slot;
    }
    if (hit) {
        orbBindFramebuffer(hit->fbo.id);
    } else {
        // A texture of the caller's own: the size's first framebuffer takes it
        // (and gives its usual texture back on that texture's next bind).
        attachColour(slots[0], depth, texture);
    }
    gxViewport(0, 0, size, size);
}

void RenderTargets::bindTextureFBO1024(unsigned int texture) {
    bindTextureFBO(slots1024_, depth1024, 1024, texture);
}
void RenderTargets::bindTextureFBO512(unsigned int texture) {
    bindTextureFBO(slots512_, depth512, 512, texture);
}
void RenderTargets::bindTextureFBO256(unsigned int texture) {
    bindTextureFBO(slots256_, depth256, 256, texture);
}
void RenderTargets::bindTextureFBO128(unsigned int texture) {
    bindTextureFBO(slots128_, depth128, 128, texture);
}

// The window is the engine's picture framebuffer, which it puts on the real
// window when the frame is presented.
void RenderTargets::unbindFBO() {
    orbBindFramebuffer(orbGetWindowFramebuffer());
    orbResetViewport();
}

bool RenderTargets::checkFramebufferStatus(const char* name) {
    const GxStatus status = gxFramebufferStatus();
    if (status.status == GxFramebufferStatus::complete) return true;
    if (const char* message = incompleteMessage(status.status)) {
        orbMsg(message, name);
        return false;
    }
    stopOnStatus(name, status);
}
