// The glow and edge passes and the two screen quads. Every pass follows a
// fixed order of GL calls and leaves a fixed set of state behind, which the
// drawing after it inherits (scenes set what they need on top of that).
// Depends on: RenderTargets, ShaderHolder, the multitexture entry points,
// and the engine's projections and window size.
#include "render/post_processor.h"

#include <utility>

#include "engine/orbisane.h"
#include "gl/draw.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"

PostProcessor g_postProcessor;

namespace {

PassObserver s_passObserver = nullptr;

// Brackets a pass for the observer, if there is one.
struct ObservedPass {
    PassKind kind;
    explicit ObservedPass(PassKind k) : kind(k) {
        if (s_passObserver) s_passObserver(kind, true);
    }
    ~ObservedPass() {
        if (s_passObserver) s_passObserver(kind, false);
    }
};

// Copies the bound texture over the whole bound target: under
// orbPerspective2D(w, h) the rectangle (0,0)-(w,h) is the whole viewport,
// whatever the target's own size.
void drawFullTargetQuad(int w, int h) {
    gxBegin(GX_QUADS);
    gxTexCoord2i(0, 0);
    gxVertex2i(0, 0);
    gxTexCoord2i(1, 0);
    gxVertex2i(w, 0);
    gxTexCoord2i(1, 1);
    gxVertex2i(w, h);
    gxTexCoord2i(0, 1);
    gxVertex2i(0, h);
    gxEnd();
}

using BindTarget = void (RenderTargets::*)(unsigned int texture);

// Draws texture `from` over the whole target that `bind` makes of texture
// `into`, then goes back to the window.
void copyInto(BindTarget bind, unsigned int into, unsigned int from, int w, int h) {
    RenderTargets& targets = g_renderTargets;
    (targets.*bind)(into);
    gxBindTexture(from);
    drawFullTargetQuad(w, h);
    targets.unbindFBO();
}

// One blur direction: the program's five taps step by `offset` along the
// axis its uniform `offsetName` names. Ends with no program current.
void blurInto(ShaderProgram& blur, const char* offsetName, float offset, float blurAlpha, BindTarget bind,
              unsigned int into, unsigned int from, int w, int h) {
    blur.use();
    blur.setUniform1i("tex", 0);
    blur.setUniform1f(offsetName, offset);
    blur.setUniform1f("alpha", blurAlpha);
    copyInto(bind, into, from, w, h);
    blur.unuse();
}

// Blurs texture `a` in place, `iterations` times: across into `b`, then back
// down into `a`, on the targets that `bind` draws into (both textures of
// that size).
void blurPingPong(int iterations, ShaderProgram& blurX, ShaderProgram& blurY, BindTarget bind, unsigned int a,
                  unsigned int b, float xoff, float yoff, float blurAlpha, int w, int h) {
    for (int i = 0; i < iterations; ++i) {
        blurInto(blurX, "xoff", xoff, blurAlpha, bind, b, a, w, h);
        blurInto(blurY, "yoff", yoff, blurAlpha, bind, a, b, w, h);
    }
}

struct WindowSize {
    int w, h;
};

// Where both composites start: back on the window, a 2D projection over its
// pixels, no blending or depth test, texturing on, the colour white.
WindowSize beginComposite() {
    g_renderTargets.unbindFBO();
    const int w = orbGetWindowWidth();
    const int h = orbGetWindowHeight();
    orbPerspective2D(static_cast<float>(w), static_cast<float>(h));
    gxLoadIdentity();
    gxDisable(GX_BLEND);
    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_TEXTURE_2D);
    gxColor4f(1, 1, 1, 1);
    return {w, h};
}

// What both composites leave for the drawing after them (blending as each
// left it).
void endComposite() {
    gxEnable(GX_TEXTURE_2D);
    gxEnable(GX_DEPTH_TEST);
    orbPerspective3D();
    gxLoadIdentity();
}

}  // namespace

// ---------------------------------------------------------------------------
// >>capture
// ---------------------------------------------------------------------------

void PostProcessor::beginCapture(bool clear) {
    g_renderTargets.bindTextureFBO1024(g_renderTargets.capture1024);
    if (clear) gxClear(GX_COLOR_BUFFER_BIT | GX_DEPTH_BUFFER_BIT);
}

// ---------------------------------------------------------------------------
// >>glow
// ---------------------------------------------------------------------------

void PostProcessor::glowComposite(int iterations, float xoff, float yoff, float blurAlpha,
                                  float brightAlpha, float glowAmount) {
    const ObservedPass observed(PassKind::Glow);
    RenderTargets& targets = g_renderTargets;
    ShaderHolder& shaders = g_shaderHolder;

    const auto [w, h] = beginComposite();

    const bool brightPass = brightAlpha >= 0;
    if (brightPass) {
        shaders.darken->use();
        gxActiveTexture(GX_TEXTURE0);
        gxBindTexture(targets.capture1024);
        shaders.darken->setUniform1i("tex", 0);
        shaders.darken->setUniform1f("alpha", brightAlpha);
    } else {
        shaders.unuse();
    }

    // Shrink 1024 -> 512 -> 256 -> 128; the linear filter averages as it goes.
    copyInto(&RenderTargets::bindTextureFBO512, targets.work512a, targets.capture1024, w, h);
    if (brightPass) shaders.unuse();
    copyInto(&RenderTargets::bindTextureFBO256, targets.work256, targets.work512a, w, h);
    copyInto(&RenderTargets::bindTextureFBO128, targets.work128a, targets.work256, w, h);

    // Each iteration ping-pongs work128a -> work128b -> work128a.
    blurPingPong(iterations, *shaders.blurx, *shaders.blury, &RenderTargets::bindTextureFBO128,
                 targets.work128a, targets.work128b, xoff, yoff, blurAlpha, w, h);

    // Capture plus glow, added to whatever the window already holds.
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_ONE, GX_ONE);
    gxColor4f(1, 1, 1, 1);
    shaders.glowc->use();
    shaders.glowc->setUniform1f("glow_amount", glowAmount);
    gxActiveTexture(GX_TEXTURE0);
    gxEnable(GX_TEXTURE_2D);
    gxBindTexture(targets.capture1024);
    shaders.glowc->setUniform1i("texunit0", 0);
    gxActiveTexture(GX_TEXTURE1);
    gxEnable(GX_TEXTURE_2D);
    gxBindTexture(targets.work128a);
    shaders.glowc->setUniform1i("texunit1", 1);

    gxBegin(GX_QUADS);
    gxMultiTexCoord2f(GX_TEXTURE0, 0, 0);
    gxMultiTexCoord2f(GX_TEXTURE1, 0, 0);
    gxVertex2i(0, 0);
    gxMultiTexCoord2f(GX_TEXTURE0, 1, 0);
    gxMultiTexCoord2f(GX_TEXTURE1, 1, 0);
    gxVertex2i(w, 0);
    gxMultiTexCoord2f(GX_TEXTURE0, 1, 1);
    gxMultiTexCoord2f(GX_TEXTURE1, 1, 1);
    gxVertex2i(w, h);
    gxMultiTexCoord2f(GX_TEXTURE0, 0, 1);
    gxMultiTexCoord2f(GX_TEXTURE1, 0, 1);
    gxVertex2i(0, h);
    gxEnd();

    gxActiveTexture(GX_TEXTURE1);
    gxDisable(GX_TEXTURE_2D);
    gxActiveTexture(GX_TEXTURE0);
    shaders.glowc->unuse();

    // Blending stays on with (ONE, ONE) for whoever draws next.
    endComposite();
}

// ---------------------------------------------------------------------------
// >>edge
// ---------------------------------------------------------------------------

void PostProcessor::edgeComposite(int iterations, float xoff, float yoff, float blurAlpha) {
    const ObservedPass observed(PassKind::Edge);
    RenderTargets& targets = g_renderTargets;
    ShaderHolder& shaders = g_shaderHolder;

    const auto [w, h] = beginComposite();

    // Plain copy: every pass ends with no program current.
    copyInto(&RenderTargets::bindTextureFBO512, targets.work512a, targets.capture1024, w, h);

    blurPingPong(iterations, *shaders.blur2x, *shaders.blur2y, &RenderTargets::bindTextureFBO512,
                 targets.work512a, targets.work512b, xoff, yoff, blurAlpha, w, h);

    // Blending is off, so the grey edges (alpha 0) replace the window's colour.
    shaders.lap->use();
    shaders.lap->setUniform1i("tex", 0);
    gxBindTexture(targets.work512a);
    drawFullTargetQuad(w, h);
    shaders.lap->unuse();

    endComposite();
}

// ---------------------------------------------------------------------------
// >>screen quads
// ---------------------------------------------------------------------------

void drawScreenQuadScaled(bool mirrorS, bool mirrorT, float edge) {
    const ObservedPass observed(PassKind::Overlay);
    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_TEXTURE_2D);
    orbPerspective2D(1, 1);
    gxLoadIdentity();

    const float e = edge;
    const float f = 1 - edge;
    float leftS = e, rightS = f;
    float bottomT = f, topT = e;
    if (mirrorS) std::swap(leftS, rightS);
    if (mirrorT) std::swap(bottomT, topT);

    gxBegin(GX_QUADS);
    gxTexCoord2f(leftS, bottomT);
    gxVertex2f(0, 0);
    gxTexCoord2f(rightS, bottomT);
    gxVertex2f(1, 0);
    gxTexCoord2f(rightS, topT);
    gxVertex2f(1, 1);
    gxTexCoord2f(leftS, topT);
    gxVertex2f(0, 1);
    gxEnd();

    orbPerspective3D();
    gxLoadIdentity();
}

void drawScreenQuad(bool mirrorS, bool mirrorT) { drawScreenQuadScaled(mirrorS, mirrorT, 0); }

void setPassObserver(PassObserver observer) { s_passObserver = observer; }
