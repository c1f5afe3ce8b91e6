// The edge-traced spectrum waterfall. Progress p runs 0..1 over the scene's window.
#include "scenes/edge_waterfall_effect.h"

#include "gl/draw.h"

#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/picture_overlay.h"
#include "toolkit/show_state.h"

using VELMORA_ORBISANE::Matrix;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

EdgeWaterfallEffect::EdgeWaterfallEffect()
    : rowCount(80), columnCount(100), waterfall(fieldShape()), beatClock(new BeatClock(120.0f, 0)) {}

WaterfallShape EdgeWaterfallEffect::fieldShape() {
    // One step per 0.0005 of progress: 8 ms of music.
    return WaterfallShape{80, 100, 0.05f, 0.7f, 0.0005f, Vector(0.015f, 0.0f, 0.0f)};
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void EdgeWaterfallEffect::advance() {
    const float p = sceneProgress(time, start, end);
    beat = beatClock->tick();
    waterfall.advance(currentShow().edgeWaterfallSteps, p, orbGetSpectrum);
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void EdgeWaterfallEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float v = beat;

    g_postProcessor.beginCapture(true);
    drawField(p, 1.0f);
    g_postProcessor.edgeComposite(1, 0.002f, 0.002f, edgeBlurAlpha(v));
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, glowBlurAlpha(v), -1.0f, 1.0f);

    drawPictureOverlay("name.png", pictureAlpha(p), 1.02f);
}

void EdgeWaterfallEffect::drawField(float p, float strength) {
    // The camera rolls from 1 radian through upright (p = 2/3) to -0.5 radian.
    Matrix roll;
    roll.makeRotation(0.0f, 0.0f, 1.0f - 1.5f * p);
    const Vector up = Vector(0.0f, 1.0f, 0.0f) * roll;
    gxLoadIdentity();
    gxPushMatrix();
    gxScalef(5.0f, 5.0f, 5.0f);
    gxLookAt(-2.5, 0.4, 0.2, 0.0, 0.0, 0.0, up.x, up.y, up.z);

    // Exit move over the last 8 %: slide toward negative x, tilt away.
    const float S = std::sin(linearRamp(p, 0.92f, 1.0f) * 1.570796f);
    gxTranslatef(-3.45f * S, 0.0f, 0.0f);
    const float r = linearRamp(p, 0.96f, 1.0f);
    const float tiltY = (0.3f * r) * (0.3f * r);
    // Before the exit the angle and the axis are both zero; GL has no rotation
    // about a zero axis, and skipping it leaves the matrix as it would be.
    if (S != 0.0f) gxRotatef(35.0f * S, 0.1f * S, tiltY, 0.0f);

    gxDisable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_LINE_SMOOTH);
    gxNicestLineSmoothing();
    gxLineWidth(1.5f);
    waterfall.drawLines(p, strength);
    gxDisable(GX_LINE_SMOOTH);
    gxPopMatrix();
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float EdgeWaterfallEffect::pictureAlpha(float p) { return sinePulse(p, 0.25f, 0.53f, 2.0f); }
