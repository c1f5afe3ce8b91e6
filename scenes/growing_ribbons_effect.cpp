// The growing ribbons. Progress p runs 0..1 over the scene's window.
#include "scenes/growing_ribbons_effect.h"

#include "gl/draw.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/ribbon_builder.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Matrix;
using VELMORA_ORBISANE::Vector;

namespace {
constexpr int kRibbonCount = 90;
constexpr int kPointCount = 400;
constexpr int kRibbonsPerPart = 15;  // six parts of some 12000 triangles and 6000 wide lines at most
constexpr float kTwoPi = 6.283184f;
}  // namespace

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

GrowingRibbonsEffect::GrowingRibbonsEffect()
    : beatClock(120.0f, 0),
      ribbonCount(kRibbonCount),
      ribbons(kRibbonCount),
      bandPositions(2 * kPointCount),
      bandColours(2 * kPointCount * 4),
      edgePositions(kPointCount),
      edgeColours(kPointCount * 4) {
    // One fixed sequence; every draw below is taken in this order, the unused
    // ones included, so the layout is the same on every run.
    randomSeed(1091);
    for (int i = 0; i < ribbonCount; ++i) {
        Ribbon& r = ribbons[i];
        r.pointCount = kPointCount;
        r.vertices.assign(2 * kPointCount, Vector());
        r.normals.assign(2 * kPointCount, Vector());
        const float g = random01();
        r.shade = Vector(g, g, g);
        r.growthStart = random01() - 0.1f;
        r.growthEnd = r.growthStart + 0.4f;
        r.drift = randomVector() * 2.0f;
        r.edgeColour = i % 3 == 0 ? Vector(0.4f, 0.99f, 0.99f) : Vector(0.99f, 0.4f, 0.99f);

        RibbonPath path;
        path.theta = random01() * kTwoPi;
        path.phi = random01() * kTwoPi;
        path.dTheta = 0.014f;
        path.dPhi = 0.004f;
        path.ddTheta = (random01() - 0.5f) * 0.0025f;
        path.ddPhi = (random01() - 0.5f) * 0.0025f;
        path.alpha = random01() * kTwoPi;
        path.beta = random01() * kTwoPi;
        path.gamma = random01() * kTwoPi;
        path.dAlpha = random01() * 0.2f;
        path.dBeta = random01() * 0.2f;
        path.dGamma = random01() * 0.2f;
        path.position = randomVector() * 2.0f;
        for (int unused = 0; unused < 4; ++unused) randomInt();

        sweepRibbon(path, kPointCount, 0.04f, 0.015f, r.vertices.data(), r.normals.data());
        smoothRibbonNormals(r.vertices.data(), r.normals.data(), kPointCount);
    }
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void GrowingRibbonsEffect::advance() { beat = beatClock.tick(); }

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void GrowingRibbonsEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float f = barFade(p);
    const float q = pulse(p);

    g_postProcessor.beginCapture(true);

    orbPerspective2D(1.0f, 1.0f);
    gxLoadIdentity();
    gxDisable(GX_TEXTURE_2D);
    gxDisable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);
    gxDepthMask(false);
    gxColor3f(0.15f * f, 0.15f * f, 0.15f * f);
    gxBegin(GX_QUADS);
    gxVertex2f(0.0f, 0.24f);
    gxVertex2f(1.0f, 0.24f);
    gxVertex2f(1.0f, 0.29f);
    gxVertex2f(0.0f, 0.29f);
    gxVertex2f(0.0f, 0.76f);
    gxVertex2f(1.0f, 0.76f);
    gxVertex2f(1.0f, 0.71f);
    gxVertex2f(0.0f, 0.71f);
    gxEnd();
    gxDepthMask(true);
    orbPerspective3D();
    gxLoadIdentity();

    drawRibbonGroup(p);

    g_postProcessor.glowComposite(6, 0.007f, 0.007f, (q * 0.02f + 0.941f) * 0.91f, -1.0f, 1.0f);
}

void GrowingRibbonsEffect::drawRibbonGroup(float p) {
    gxLoadIdentity();
    gxLookAt(0.0, 0.0, -1.5 - p, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    // Fly in from (-3, 3, 0) over the first 7.5 %, then stay at the origin.
    const float in = 1.0f - linearRamp(p, 0.0f, 0.075f);
    const float s = in * in * in * -3.0f;
    gxTranslatef(s, -s, 0.0f);
    gxRotatef(40.0f * std::pow(std::sin(linearRamp(p, 0.35f, 0.7f) * 1.570796f), 1.7f), 0.0f, 1.0f, 0.0f);
    gxRotatef(31.0f * p, -0.2f, 0.1f, 0.4f);

    // The texture stays bound while the ribbons draw untextured.
    gxEnable(GX_TEXTURE_2D);
    gxBindTexture(orbGetTexture("texture_11.jpg")->getID());
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);
    gxDisable(GX_TEXTURE_2D);
    // The edge lines are smoothed with the hint the waterfalls set before
    // (nicest); set here so that a run that begins in this scene agrees.
    gxNicestLineSmoothing();

    const float b = beat;
    // The light turns with progress and is the same for every ribbon.
    Matrix turn;
    turn.makeRotation(2.0f * p, 4.0f * p, 0.2f * p);
    const Vector light = Vector(1.0f, 0.0f, 0.0f) * turn;
    for (int i = 0; i < ribbonCount; ++i) {
        drawRibbon(ribbons[i], p, b, light);
        flushEvery(i + 1, kRibbonsPerPart);
    }
}

void GrowingRibbonsEffect::drawRibbon(const Ribbon& r, float p, float beat, const Vector& light) {
    const int n = visibleRibbonPoints(p, r.growthStart, r.growthEnd, r.pointCount);
    if (n <= 0) return;
    // p never lies below 0 inside the scene's window; the guard keeps the
    // fractional powers finite if a caller ever passes one.
    const float pp = std::max(p, 0.0f);
    const Vector d = r.drift * std::pow(pp, 1.3f);

    assert(n <= kPointCount && "the frame's arrays hold one ribbon of the scene's own length");

    // Every value is worked out as the immediate-mode strip and line took it,
    // operation for operation, so the pixels stay what they were.
    const float w = std::pow(pp, 0.75f);
    const Vector line = r.edgeColour * w + Vector(1.0f, 1.0f, 1.0f) * (1.0f - w);
    const float alpha = (0.6f * p + 0.5f) * (0.8f * beat + 0.2f);
    const Vector* normals = r.normals.data();
    const Vector* vertices = r.vertices.data();
    Vector* band = bandPositions.data();
    float* bandRgba = bandColours.data();
    Vector* edge = edgePositions.data();
    float* edgeRgba = edgeColours.data();
    for (int i = 0; i < n; ++i, band += 2, bandRgba += 8, ++edge, edgeRgba += 4) {
        const float kA = normals[2 * i].dotProduct(light) + 0.2f;
        bandRgba[0] = kA * r.shade.x;
        bandRgba[1] = kA * r.shade.y;
        bandRgba[2] = kA * r.shade.z;
        bandRgba[3] = 1.0f;
        band[0] = vertices[2 * i] + d;
        const float kB = normals[2 * i + 1].dotProduct(light) + 0.2f;
        bandRgba[4] = kB * r.shade.x;
        bandRgba[5] = kB * r.shade.y;
        bandRgba[6] = kB * r.shade.z;
        bandRgba[7] = 1.0f;
        band[1] = vertices[2 * i + 1] + d;
        edgeRgba[0] = line.x;
        edgeRgba[1] = line.y;
        edgeRgba[2] = line.z;
        edgeRgba[3] = kA * alpha;
        // Lifted a little off the band so the depth test keeps it in front.
        *edge = band[0] + normals[2 * i] * 0.003f;
    }

    const SweepArrays arrays;
    arrays.drawInOrder(GX_QUAD_STRIP, bandPositions.data(), bandColours.data(), 2 * n);

    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxEnable(GX_LINE_SMOOTH);
    gxLineWidth(4.0f);
    gxDepthMask(false);

    arrays.drawInOrder(GX_LINE_STRIP, edgePositions.data(), edgeColours.data(), n);
    // The current colour the immediate-mode line left, for whatever draws next.
    gxColor4fv(&edgeColours[4 * (n - 1)]);

    gxDepthMask(true);
    gxDisable(GX_BLEND);
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_LINE_SMOOTH);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float GrowingRibbonsEffect::barFade(float p) { return fadeInOut(p, 0.1f, 0.9f, 1.0f); }

float GrowingRibbonsEffect::pulse(float p) {
    const float a = 1.0f - std::fmod(64.0f * p, 1.0f);
    const float b = 1.0f - std::fmod(32.0f * p, 1.0f);
    return a * a + b * b;
}
