// The glow and edge passes and the two screen quads. Every pass follows a
// fixed order of GL calls and leaves a fixed set of state behind, which the
// drawing after it inherits (scenes set what they need on top of that).
// Depends on: RenderTargets, ShaderHolder, the multitexture entry points,
// and the engine's projections and window size.
#include "render/post_processor.h"

#include <utility>

#include "engine/orbisane.h"
#include "render/gl_extensions.h"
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
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2i(0, 0);
    glTexCoord2i(1, 0);
    glVertex2i(w, 0);
    glTexCoord2i(1, 1);
    glVertex2i(w, h);
    glTexCoord2i(0, 1);
    glVertex2i(0, h);
    glEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// >>capture
// ---------------------------------------------------------------------------

void PostProcessor::beginCapture(bool clear) {
    g_renderTargets.bindTextureFBO1024(g_renderTargets.capture1024);
    if (clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---------------------------------------------------------------------------
// >>glow
// ---------------------------------------------------------------------------

void PostProcessor::glowComposite(int iterations, float xoff, float yoff, float blurAlpha,
                                  float brightAlpha, float glowAmount) {
    const ObservedPass observed(PassKind::Glow);
    RenderTargets& targets = g_renderTargets;
    ShaderHolder& shaders = g_shaderHolder;

    targets.unbindFBO();
    const int w = orbGetWindowWidth();
    const int h = orbGetWindowHeight();
    orbPerspective2D(static_cast<float>(w), static_cast<float>(h));
    glLoadIdentity();

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);

    const bool brightPass = brightAlpha >= 0;
    if (brightPass) {
        shaders.darken->use();
        glx::glActiveTextureARB(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, targets.capture1024);
        shaders.darken->setUniform1i("tex", 0);
        shaders.darken->setUniform1f("alpha", brightAlpha);
    } else {
        shaders.unuse();
    }

    // Shrink 1024 -> 512 -> 256 -> 128; the linear filter averages as it goes.
    targets.bindTextureFBO512(targets.work512a);
    glBindTexture(GL_TEXTURE_2D, targets.capture1024);
    drawFullTargetQuad(w, h);
    targets.unbindFBO();
    if (brightPass) shaders.unuse();

    targets.bindTextureFBO256(targets.work256);
    glBindTexture(GL_TEXTURE_2D, targets.work512a);
    drawFullTargetQuad(w, h);
    targets.unbindFBO();

    targets.bindTextureFBO128(targets.work128a);
    glBindTexture(GL_TEXTURE_2D, targets.work256);
    drawFullTargetQuad(w, h);
    targets.unbindFBO();

    // Each iteration ping-pongs work128a -> work128b -> work128a.
    for (int i = 0; i < iterations; ++i) {
        shaders.blurx->use();
        shaders.blurx->setUniform1i("tex", 0);
        shaders.blurx->setUniform1f("xoff", xoff);
        shaders.blurx->setUniform1f("alpha", blurAlpha);
        targets.bindTextureFBO128(targets.work128b);
        glBindTexture(GL_TEXTURE_2D, targets.work128a);
        drawFullTargetQuad(w, h);
        targets.unbindFBO();
        shaders.blurx->unuse();

        shaders.blury->use();
        shaders.blury->setUniform1i("tex", 0);
        shaders.blury->setUniform1f("yoff", yoff);
        shaders.blury->setUniform1f("alpha", blurAlpha);
        targets.bindTextureFBO128(targets.work128a);
        glBindTexture(GL_TEXTURE_2D, targets.work128b);
        drawFullTargetQuad(w, h);
        targets.unbindFBO();
        shaders.blury->unuse();
    }

    // Capture plus glow, added to whatever the window already holds.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1, 1, 1, 1);
    shaders.glowc->use();
    shaders.glowc->setUniform1f("glow_amount", glowAmount);
    glx::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, targets.capture1024);
    shaders.glowc->setUniform1i("texunit0", 0);
    glx::glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, targets.work128a);
    shaders.glowc->setUniform1i("texunit1", 1);

    glBegin(GL_QUADS);
    glx::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0, 0);
    glx::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 0);
    glVertex2i(0, 0);
    glx::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1, 0);
    glx::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 1, 0);
    glVertex2i(w, 0);
    glx::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1, 1);
    glx::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 1, 1);
    glVertex2i(w, h);
    glx::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0, 1);
    glx::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 1);
    glVertex2i(0, h);
    glEnd();

    glx::glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glx::glActiveTextureARB(GL_TEXTURE0_ARB);
    shaders.glowc->unuse();

    // Blending stays on with (ONE, ONE) for whoever draws next.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    orbPerspective3D();
    glLoadIdentity();
}

// ---------------------------------------------------------------------------
// >>edge
// ---------------------------------------------------------------------------

void PostProcessor::edgeComposite(int iterations, float xoff, float yoff, float blurAlpha) {
    const ObservedPass observed(PassKind::Edge);
    RenderTargets& targets = g_renderTargets;
    ShaderHolder& shaders = g_shaderHolder;

    targets.unbindFBO();
    const int w = orbGetWindowWidth();
    const int h = orbGetWindowHeight();
    orbPerspective2D(static_cast<float>(w), static_cast<float>(h));
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);

    // Plain copy: every pass ends with no program current.
    targets.bindTextureFBO512(targets.work512a);
    glBindTexture(GL_TEXTURE_2D, targets.capture1024);
    drawFullTargetQuad(w, h);
    targets.unbindFBO();

    for (int i = 0; i < iterations; ++i) {
        shaders.blur2x->use();
        shaders.blur2x->setUniform1i("tex", 0);
        shaders.blur2x->setUniform1f("xoff", xoff);
        shaders.blur2x->setUniform1f("alpha", blurAlpha);
        targets.bindTextureFBO512(targets.work512b);
        glBindTexture(GL_TEXTURE_2D, targets.work512a);
        drawFullTargetQuad(w, h);
        targets.unbindFBO();
        shaders.blur2x->unuse();

        shaders.blur2y->use();
        shaders.blur2y->setUniform1i("tex", 0);
        shaders.blur2y->setUniform1f("yoff", yoff);
        shaders.blur2y->setUniform1f("alpha", blurAlpha);
        targets.bindTextureFBO512(targets.work512a);
        glBindTexture(GL_TEXTURE_2D, targets.work512b);
        drawFullTargetQuad(w, h);
        targets.unbindFBO();
        shaders.blur2y->unuse();
    }

    // Blending is off, so the grey edges (alpha 0) replace the window's colour.
    shaders.lap->use();
    shaders.lap->setUniform1i("tex", 0);
    glBindTexture(GL_TEXTURE_2D, targets.work512a);
    drawFullTargetQuad(w, h);
    shaders.lap->unuse();

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    orbPerspective3D();
    glLoadIdentity();
}

// ---------------------------------------------------------------------------
// >>screen quads
// ---------------------------------------------------------------------------

void drawScreenQuadScaled(bool mirrorS, bool mirrorT, float edge) {
    const ObservedPass observed(PassKind::Overlay);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    orbPerspective2D(1, 1);
    glLoadIdentity();

    const float e = edge;
    const float f = 1 - edge;
    float leftS = e, rightS = f;
    float bottomT = f, topT = e;
    if (mirrorS) std::swap(leftS, rightS);
    if (mirrorT) std::swap(bottomT, topT);

    glBegin(GL_QUADS);
    glTexCoord2f(leftS, bottomT);
    glVertex2f(0, 0);
    glTexCoord2f(rightS, bottomT);
    glVertex2f(1, 0);
    glTexCoord2f(rightS, topT);
    glVertex2f(1, 1);
    glTexCoord2f(leftS, topT);
    glVertex2f(0, 1);
    glEnd();

    orbPerspective3D();
    glLoadIdentity();
}

void drawScreenQuad(bool mirrorS, bool mirrorT) { drawScreenQuadScaled(mirrorS, mirrorT, 0); }

void setPassObserver(PassObserver observer) { s_passObserver = observer; }
