// The glowing ribbon outlines. Progress p runs 0..1 over the scene's window.
#include "scenes/ribbon_outlines_effect.h"

#include "gl/draw.h"

#include <cassert>
#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/ribbon_builder.h"
#include "toolkit/sampled_colour.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

namespace {
constexpr int kRibbonCount = 90;
constexpr int kPointCount = 200;
constexpr float kTwoPi = 6.283184f;
constexpr float kMinimumTurn = 0.0023f;
constexpr float kLightSetting = 1.0f;  // puts the point light at (2, 0, 0), the ambient term at 0.4
constexpr int kRibbonsPerPart = 15;    // six parts of some 6000 smoothed wide lines at most
}  // namespace

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

RibbonOutlinesEffect::RibbonOutlinesEffect() : RibbonOutlinesEffect(*orbGetTexture("texture_11_orig.jpg")) {}

RibbonOutlinesEffect::RibbonOutlinesEffect(const Texture& photo)
    : ribbonCount(kRibbonCount), ribbons(kRibbonCount), linePositions(2 * kPointCount) {
    build(photo);
}

void RibbonOutlinesEffect::build(const Texture& photo) {
    // One fixed sequence; every draw below is taken in this order, the unused
    // ones included, so the layout and colours are the same on every run.
    randomSeed(70);
    for (int i = 0; i < ribbonCount; ++i) {
        OutlineRibbon& r = ribbons[i];
        r.pointCount = kPointCount;
        r.vertices.assign(2 * kPointCount, Vector());
        r.normals.assign(2 * kPointCount, Vector());
        r.growthStart = static_cast<float>(randomInt() % 8) * 0.125f;
        r.growthEnd = (random01() - 0.5f) * 0.02f + r.growthStart + 0.1f;
        // Dark samples come back at unit length in their own hue, a black one
        // as unit grey; all of them are then taken at 70 %.
        r.colour = sampledColour(photo) * 0.7f;
        r.drift = randomVector();

        const RibbonPath path = drawPath();
        for (int unused = 0; unused < 4; ++unused) randomInt();

        sweepRibbon(path, kPointCount, 0.02f, 0.025f, r.vertices.data(), r.normals.data());
        smoothRibbonNormals(r.vertices.data(), r.normals.data(), kPointCount);

        // Unclamped on purpose: above 1 saturates in the additive blend,
        // below 0 adds nothing.
        const Vector light(4.0f * kLightSetting - 2.0f, 0.0f, 0.0f);
        const float ambient = (kLightSetting + 1.0f) * 0.2f;
        r.lineColours.assign(2 * kPointCount * 4, 0.0f);
        float* rgba = r.lineColours.data();
        for (int edge = 0; edge < 2; ++edge) {
            for (int j = 0; j < kPointCount; ++j, rgba += 4) {
                const Vector& v = r.vertices[2 * j + edge];
                const float s = r.normals[2 * j + edge].dotProduct(v - light) + ambient;
                rgba[0] = s * r.colour.x;
                rgba[1] = s * r.colour.y;
                rgba[2] = s * r.colour.z;
                rgba[3] = 1.0f;
            }
        }
    }
}

RibbonPath RibbonOutlinesEffect::drawPath() {
    RibbonPath path;
    path.theta = random01() * kTwoPi;
    path.phi = random01() * kTwoPi;
    path.dTheta = (random01() - 0.5f) * 0.0032f;
    path.dPhi = (random01() - 0.5f) * 0.0032f;
    path.ddTheta = (random01() - 0.5f) * 0.003f;
    path.ddPhi = (random01() - 0.5f) * 0.003f;
    // The draws above never reach the minimum, so every ribbon starts
    // turning at exactly this rate, each way with the sign of its draw.
    path.dTheta = atLeastTurnRate(path.dTheta, kMinimumTurn);
    path.dPhi = atLeastTurnRate(path.dPhi, kMinimumTurn);
    path.alpha = random01() * kTwoPi;
    path.beta = random01() * kTwoPi;
    path.gamma = random01() * kTwoPi;
    path.dAlpha = random01() * 0.1f;
    path.dBeta = random01() * 0.1f;
    path.dGamma = random01() * 0.1f;
    path.position = randomVector() * 2.0f;
    return path;
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void RibbonOutlinesEffect::draw() {
    const float p = sceneProgress(time, start, end);
    g_postProcessor.beginCapture(true);
    drawRibbonGroup(p);
    const float q = pulse(p);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, (q * 0.01f + 0.95f) * 0.91f, -1.0f, 1.0f);
}

void RibbonOutlinesEffect::drawRibbonGroup(float p) {
    // No projection or camera of its own: the engine's 3D projection, eye at
    // the origin looking down -z.
    gxLoadIdentity();
    const float settle = 1.0f - linearRamp(p, 0.0f, 0.037f);
    gxRotatef(55.0f * settle * settle, 0.84f, 0.19f, -0.14f);
    // Slide across and recede; over the last 4 % the throw past the viewer.
    const float throwOut = std::pow(std::sin(linearRamp(p, 0.96f, 1.0f) * 1.57296f), 6.0f);
    gxTranslatef(0.8f - 1.6f * p, 0.0f, 7.0f * throwOut - (p + 2.0f));
    gxRotatef(30.0f * p, 0.0f, 1.0f, 0.0f);
    const float flip = std::sin(linearRamp(p, 0.47f, 0.53f) * 1.570796f);
    gxRotatef(180.0f * flip * flip * flip, 1.0f, 0.0f, 0.0f);
    gxPushMatrix();

    // The texture stays bound; each ribbon turns texturing and depth off again.
    gxEnable(GX_TEXTURE_2D);
    gxBindTexture(orbGetTexture("texture_03.jpg")->getID());
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);
    for (int i = 0; i < ribbonCount; ++i) {
        drawRibbon(ribbons[i], p);
        flushEvery(i + 1, kRibbonsPerPart);
    }
    gxPopMatrix();
}

void RibbonOutlinesEffect::drawRibbon(const OutlineRibbon& r, float p) {
    gxDisable(GX_TEXTURE_2D);
    gxEnable(GX_LINE_SMOOTH);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxEnable(GX_BLEND);
    gxNicestLineSmoothing();
    gxLineWidth(3.0f);
    gxDisable(GX_DEPTH_TEST);

    const int n = visibleRibbonPoints(p, r.growthStart, r.growthEnd, r.pointCount);
    const Vector d = r.drift * p;
    if (n > 0) {
        assert(n <= kPointCount && r.pointCount <= kPointCount && "the frame's array holds one ribbon of the scene's own length");
        const SweepArrays arrays;
        for (int edge = 0; edge < 2; ++edge) {
            Vector* shown = linePositions.data() + edge * r.pointCount;
            for (int i = 0; i < n; ++i) shown[i] = r.vertices[2 * i + edge] + d;
            arrays.drawInOrder(GX_LINE_STRIP, shown, r.lineColours.data() + edge * r.pointCount * 4, n);
        }
        // The current colour the immediate-mode lines left, for whatever draws next.
        gxColor4fv(&r.lineColours[(r.pointCount + n - 1) * 4]);
    }
    gxDisable(GX_LINE_SMOOTH);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float RibbonOutlinesEffect::pulse(float p) {
    const float a = 1.0f - std::fmod(32.0f * p, 1.0f);
    const float b = 1.0f - std::fmod(64.0f * p, 1.0f);
    return a * a + b * b;
}
