// Ring pulses and ribbon ladder; see ribbon_ladder_effect.h.
// Back layer coordinates: the unit square, rings centred at (0.5, 0.5) and
// taller by 4/3 so that they look round once the square capture is stretched
// over a 4:3 window. Front layer: world units, camera looking at the origin.
#include "scenes/ribbon_ladder_effect.h"

#include "gl/draw.h"

#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/beat_clock.h"
#include "toolkit/easing.h"
#include "toolkit/show_state.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::CubicBezierCurve;
using VELMORA_ORBISANE::Vector;

namespace {
constexpr int kRings = 30;
constexpr int kRingSteps = 100;
constexpr int kRibbons = 40;
constexpr int kRibbonPoints = 30;
}  // namespace

static_assert(kRingSteps * 2 <= 200 && kRibbonPoints <= 30, "the frame's arrays in the header hold these counts");

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

RibbonLadderEffect::RibbonLadderEffect() {
    loudness = std::make_unique<SpectrumHistory>(1);
    beatClock = std::make_unique<BeatClock>(120.0f, 0);
    for (int k = 0; k < kRingSteps; ++k) {
        // The last step lands on 2 pi again and closes the ring.
        const float angle = k * 0.01010101f * 6.283184f;
        ringDirection[k] = Vector(std::cos(angle), 1.3333334f * std::sin(angle), 0.0f);
    }
}

RibbonLadderEffect::~RibbonLadderEffect() = default;

// ---------------------------------------------------------------------------
// >>init: the shared one of Base
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void RibbonLadderEffect::advance() {
    const float p = sceneProgress(time, start, end);
    level = loudness->sample();
    advancePhase(0.5f * p, level);
    beat = beatClock->tick();
    if (beatClock->isNewBeat()) currentShow().ribbonLadder.beatCount += 1;
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void RibbonLadderEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float e = envelope(p);

    const float amount = linearRamp(p, 0.2f, 0.6f);
    if (amount > 0.0001f) {
        drawRings(p, e, amount);
        g_postProcessor.glowComposite(4, 0.006f, 0.006f, 0.9f, -1.0f, 1.0f);
    }

    g_postProcessor.beginCapture(true);
    drawLadder(0.5f * p, e);
    g_postProcessor.glowComposite(7, 0.008f, 0.008f, (0.8f + 0.2f * linearRamp(p, 0.2f, 0.4f)) * 0.91f,
                                  -1.0f, 1.0f);
}

void RibbonLadderEffect::drawRings(float p, float e, float amount) {
    g_postProcessor.beginCapture(true);
    orbPerspective2D(1, 1);
    gxLoadIdentity();
    gxDisable(GX_TEXTURE_2D);
    gxDisable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);

    // One sweep per second of music: the highlight steps outwards ring by ring.
    const float l = std::fmod(16.0f * p, 1.0f);
    const int m = int(l * 30.0f);
    const float b = 0.4f * l + 0.6f;
    const Vector highlight = Vector(0.97f, 0.5f, 1.0f) * b * amount;
    const Vector centre(0.5f, 0.5f, 0.0f);

    const SweepArrays arrays;
    for (int n = 0; n < kRings; ++n) {
        const float g = (0.15f - 0.003f * n) * e * 0.2f;
        const Vector base = Vector(g, g, g) * b * amount;
        Vector colour = base;
        if (n == m)
            colour = highlight;
        else if (n == m - 1 || n == m + 1)
            colour = base * 0.75f + highlight * 0.25f;
        else if (n == m - 2 || n == m + 2)
            colour = base * 0.875f + highlight * 0.125f;
        gxColor3fv(&colour.x);

        const float r = 0.15f + 0.04f * n + 0.03f * std::cos(0.2f * n + 21.0f * p);
        for (int k = 0; k < kRingSteps; ++k) {
            ringStrip[2 * k] = centre + ringDirection[k] * r;
            ringStrip[2 * k + 1] = centre + ringDirection[k] * (r + 0.02f);
        }
        arrays.drawInOrder(GX_QUAD_STRIP, ringStrip, nullptr, 2 * kRingSteps);
    }

    orbPerspective3D();
    gxLoadIdentity();
}

void RibbonLadderEffect::drawLadder(float t, float e) {
    const RibbonLadderState& s = currentShow().ribbonLadder;
    const float v = beat;

    // The exit swing only begins at t = 0.496, so inside this scene's window
    // (t <= 0.5) the camera hardly moves.
    const float k = std::pow(std::sin(linearRamp(t, 0.496f, 0.525f) * 1.570796f), 5.0f);
    const Vector eye = Vector(0.0f, 0.0f, -9.0f - 3.0f * (std::cos(39.0f * t) + 1.0f) * k) +
                       Vector(0.0f, 3.0f, -4.3f) * k;
    gxLoadIdentity();
    gxLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 1, 0);
    gxRotatef((t - 0.496f) * k * 2460.0f, 0.0f, 1.0f, 0.0f);

    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxDisable(GX_TEXTURE_2D);

    // The two uprights: Bezier curves from C at the bottom to D at the top,
    // their middle points wandering with t.
    const float w = 0.3f * v + 3.5f;
    const Vector C(0.0f, -4.3f - 0.25f * std::cos(4.0f * t), 0.0f);
    const Vector D(0.0f, 4.4f + 0.35f * std::cos(7.0f * t), 0.0f);
    const float E = 1.1f * t;
    const Vector G = Vector(std::cos(16.0f * E), 0.7f * std::cos(19.8f * E + 0.15f), 0.3f * std::sin(11.0f * E)) * 1.5f;
    const Vector J = Vector(0.5f * std::cos(11.0f * E), 1.7f * std::cos(6.8f * E), 0.8f * std::sin(18.0f * E)) * 1.7f;
    const Vector L = Vector(w, 0.0f, 0.0f) + G;
    const Vector N = Vector(-w, 0.0f, 0.0f) + J;
    const Vector P = L + J * 0.4f;
    const Vector R = N + G * 0.4f;
    CubicBezierCurve uprightA;
    uprightA.set(C, L, P, D);
    CubicBezierCurve uprightB;
    uprightB.set(C, N, R, D);

    gxDisable(GX_BLEND);
    gxEnable(GX_LINE_SMOOTH);
    // The edge lines are as wide, and smoothed with the hint, that the growing
    // ribbons left (4 px, nicest); set here so that a run that begins in this
    // scene draws them the same.
    gxLineWidth(4.0f);
    gxNicestLineSmoothing();
    const float h = 0.01f * level + 0.06f;
    const float q = 5.0f * t;
    const float a = 11.0f * s.phase;
    const float c = 0.7f * s.phase;
    const bool flashBeat = s.beatCount % 2 == 0;

    const SweepArrays arrays;
    CubicBezierCurve ribbon;
    for (int i = 0; i < kRibbons; ++i) {
        const float u = i * 0.025641026f;
        const Vector S = uprightA.getValue(u);
        const Vector V = uprightB.getValue(u);
        const Vector X = (S + V) * 0.5f;
        const Vector E1 = X + Vector(0.5f * std::cos(0.1f * i + 121.0f * c), 0.7f * std::cos(7.0f * a + 0.4f * i),
                                     0.3f * std::cos(15.0f * a + 0.2f * i)) * 1.1f;
        const Vector E2 = X + Vector(0.3f * std::cos(13.0f * a + 0.16f * i), 0.6f * std::cos(7.0f * a + 0.24f * i),
                                     0.9f * std::cos(11.0f * a + 0.134f * i)) * 1.1f;
        ribbon.set(S, E1, E2, V);

        Vector hi(1.0f, 1.0f, 1.0f);
        Vector lo(0.0f, 0.0f, 0.0f);
        if (flashBeat && i % 2 == 0) {
            hi = Vector(1.0f, 1.0f, 1.0f) * (1.0f - v) + Vector(0.7f, 1.0f, 1.0f) * v;
            lo = Vector(0.97f, 0.5f, 1.0f) * v;
        }
        const float f = std::sin(std::fmod(0.4f * c + 0.3f * u + q, 1.0f) * 3.141592f);
        const Vector tint = hi * f + lo * (1.0f - f);

        // Bright only where the ribbon runs steeply in depth; the first point
        // has no depth step and stays black. Blending is off, so the alpha e
        // has no visible effect here.
        Vector prev = S;
        for (int j = 0; j < kRibbonPoints; ++j) {
            const Vector K = ribbon.getValue(j * 0.03448276f);
            const float d = std::fabs(K.z - prev.z);
            const Vector colour = tint * 15.0f * d;
            float* rgba = &bandColours[8 * j];
            rgba[0] = rgba[4] = colour.x;
            rgba[1] = rgba[5] = colour.y;
            rgba[2] = rgba[6] = colour.z;
            rgba[3] = rgba[7] = e;
            prev = K;
            bandStrip[2 * j] = K;
            bandStrip[2 * j + 1] = K + Vector(0.0f, h, 0.0f);
            edgePoints[j] = K;
        }
        arrays.drawInOrder(GX_QUAD_STRIP, bandStrip, bandColours, 2 * kRibbonPoints);

        // The lower edge line flares at every beat.
        gxEnable(GX_BLEND);
        for (int j = 0; j < kRibbonPoints; ++j) {
            float* rgba = &edgeColours[4 * j];
            rgba[0] = 0.97f;
            rgba[1] = 0.5f;
            rgba[2] = 1.0f;
            rgba[3] = v * e;
        }
        arrays.drawInOrder(GX_LINE_STRIP, edgePoints, edgeColours, kRibbonPoints);
        gxDisable(GX_BLEND);
    }
    // The current colour the immediate-mode lines left, for whatever draws next.
    gxColor4f(0.97f, 0.5f, 1.0f, v * e);

    gxDisable(GX_LINE_SMOOTH);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float RibbonLadderEffect::envelope(float p) { return fadeInOut(p, 0.1f, 0.99f, 1.0f); }

void RibbonLadderEffect::advancePhase(float t, float level) {
    RibbonLadderState& s = currentShow().ribbonLadder;
    const float rise = std::sin(linearRamp(t, 0.0f, 0.011f) * 1.570796f);
    const float a0 = rise * rise;
    // One step stands for 0.0005 of t (16 ms of music), whatever the frame rate.
    const int due = s.steps.take(t, 0.0005f);
    if (due > 0) {
        const float inc = std::pow(0.0011f * level, 1.05f) * a0;
        for (int step = 0; step < due; ++step) s.phase += inc;
    }
}
