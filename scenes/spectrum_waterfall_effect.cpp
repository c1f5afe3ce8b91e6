// The opening spectrum waterfall. Progress p runs 0..1 over the scene's window.
#include "scenes/spectrum_waterfall_effect.h"

#include "gl/draw.h"

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/picture_overlay.h"
#include "toolkit/show_state.h"

using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

SpectrumWaterfallEffect::SpectrumWaterfallEffect()
    : rowCount(50), columnCount(100), waterfall(fieldShape()) {}

WaterfallShape SpectrumWaterfallEffect::fieldShape() {
    // One step per 0.001 of progress: 16 ms of music.
    return WaterfallShape{50, 100, 0.08f, 0.8f, 0.001f, Vector(0.015f, 0.01f, 0.0f)};
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void SpectrumWaterfallEffect::advance() {
    const float p = sceneProgress(time, start, end);
    waterfall.advance(currentShow().spectrumWaterfallSteps, p, orbGetSpectrum);
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void SpectrumWaterfallEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float fade = linearRamp(p, 0.08f, 0.5f);

    gxDisable(GX_BLEND);
    g_postProcessor.beginCapture(true);
    drawField(p, fade);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1.0f, 1.0f);

    drawPictureOverlay("zarnequist.png", pictureAlpha(p), 1.05f);
}

void SpectrumWaterfallEffect::drawField(float p, float fade) {
    // The camera rises, closes in and circles the field as the scene goes on.
    const float s = 1.0f - 0.2f * p;
    const Vector eye = Vector(-0.7f * p, 1.0f + 1.5f * p, -6.0f) * s;
    gxLoadIdentity();
    gxLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    gxRotatef(60.0f * p + 14.0f, 0.0f, 1.0f, 0.0f);

    // The lines overlap without a depth test: the previous frame's picture
    // step always left it off. Switched off here too, so that a first frame
    // drawn without the frames before it (a late start) looks the same.
    gxDisable(GX_DEPTH_TEST);
    gxDisable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxEnable(GX_LINE_SMOOTH);
    gxNicestLineSmoothing();
    gxLineWidth(1.5f);
    waterfall.drawLines(p, fade);
    gxDisable(GX_LINE_SMOOTH);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float SpectrumWaterfallEffect::pictureAlpha(float p) { return sinePulse(p, 0.76f, 1.0f, 2.0f); }
