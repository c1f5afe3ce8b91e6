// Hit columns and ribbon curtain; see ribbon_curtain_effect.h.
// Columns: an 800 x 600 frame over the window, (0, 0) bottom left. Ribbons:
// world units, hanging from y = -4 to 4 across x = -6.5..6.5, camera on -z.
#include "scenes/ribbon_curtain_effect.h"

#include "gl/draw.h"

#include <cmath>

#include "assets/music/accent_times.h"
#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/beat_clock.h"
#include "toolkit/easing.h"
#include "toolkit/show_state.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::CubicBezierCurve;
using VELMORA_ORBISANE::Vector;

namespace {
constexpr int kDrawnLevels = 20;  // five of the 25 slots are fed but never shown
constexpr int kRibbons = 50;
constexpr int kRibbonPoints = 30;
constexpr int kHitLength = 150;  // ms
// The hits, kept with the song's other hand-placed times.
constexpr auto& kHitStarts = accent_times::kCurtainHits;
static_assert(2 * kRibbonPoints <= 60, "the frame's arrays in the header hold one ribbon");
}  // namespace

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

RibbonCurtainEffect::RibbonCurtainEffect() : spectrum(std::make_unique<SpectrumHistory>(1)) {}

RibbonCurtainEffect::~RibbonCurtainEffect() = default;

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool RibbonCurtainEffect::init(unsigned long s, unsigned long e) {
    for (int k = 0; k < kColumns; ++k) columnLeft[k] = float(k * 133 + 200 - 8 - 25);
    for (float& l : levels) l = 0.0f;
    cursorIndex = 0;
    // A fresh track, so that a second init does not double the hits.
    hitTrack = EnvelopeTrack();
    for (int hitStart : kHitStarts) hitTrack.add(hitStart, hitStart + kHitLength, 1);
    return Base::init(s, e);
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void RibbonCurtainEffect::advance() {
    const float p = sceneProgress(time, start, end);
    const float a = strength(p);

    feedHits(orbGetModulePosition(), a);
    // Levels keep falling below 0; a spent column draws as black.
    const float fall = orbGetDeltaTime() * 0.31f;
    for (int i = 0; i < kDrawnLevels; ++i) {
        shownLevels[i] = levels[i];
        levels[i] -= fall;
    }
    advancePhase(p, spectrum->sample());
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void RibbonCurtainEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float a = strength(p);

    drawColumns();

    g_postProcessor.beginCapture(true);
    drawRibbons(p, a);
    g_postProcessor.glowComposite(7, 0.008f, 0.008f, 0.922f, -1.0f, 1.0f);
}

void RibbonCurtainEffect::drawColumns() {
    gxDisable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxDisable(GX_DEPTH_TEST);
    orbPerspective2D(800, 600);
    gxLoadIdentity();
    gxBegin(GX_QUADS);
    // Slot i lights place i mod 4, so successive hits walk left to right.
    for (int i = 0; i < kDrawnLevels; ++i) {
        const float x = columnLeft[i % kColumns];
        const float L = shownLevels[i];
        // A spent column's colour and alpha clamp to 0, so its quads would add
        // exactly nothing: skip their fill.
        if (L <= 0.0f) continue;
        const int odd = i % 2;
        const float r = (2 - odd) * 0.5f * L, g = 0.13f * L, b = (odd + 1) * 0.5f * L;
        const float A = 0.65f * L;

        gxColor4f(2.0f * r, 2.0f * g, 2.0f * b, 0.0f);
        gxVertex2f(x + 5.0f, 0.0f);
        gxVertex2f(x + 5.0f, 600.0f);
        gxColor4f(r, g, b, A);
        gxVertex2f(x + 10.0f, 600.0f);
        gxVertex2f(x + 10.0f, 0.0f);

        gxVertex2f(x + 10.0f, 0.0f);
        gxVertex2f(x + 60.0f, 0.0f);
        gxVertex2f(x + 60.0f, 600.0f);
        gxVertex2f(x + 10.0f, 600.0f);

        gxVertex2f(x + 60.0f, 0.0f);
        gxVertex2f(x + 60.0f, 600.0f);
        gxColor4f(r, g, b, 0.0f);
        gxVertex2f(x + 65.0f, 600.0f);
        gxVertex2f(x + 65.0f, 0.0f);
    }
    gxEnd();
    orbPerspective3D();
    gxLoadIdentity();
    gxEnable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
    gxEnable(GX_DEPTH_TEST);
}

void RibbonCurtainEffect::drawRibbons(float p, float a) {
    const float ph = currentShow().ribbonCurtain.phase;

    gxLoadIdentity();
    gxLookAt(0.0, 0.0, 1.7f * std::cos(15.0f * p) - 8.0f, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    const Vector first(0.6f, 0.8f, 0.95f);
    const Vector second(0.95f, 0.5f, 0.95f);
    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxDisable(GX_TEXTURE_2D);

    const Vector width(0.07f, 0.0f, 0.0f);
    const SweepArrays arrays;
    CubicBezierCurve path;
    for (int j = 0; j < kRibbons; ++j) {
        const float q = j * 0.020408163f;
        const float x = (q - 0.5f) * -13.0f;
        const Vector B(x, -4.0f, 0.0f);
        const Vector T(x, 4.0f, 0.0f);
        const Vector M = (B + T) * 0.5f;
        const Vector C1 = M + Vector(1.5f * std::cos(0.1f * j + 77.0f * 0.7f * ph), 1.7f * std::cos(0.4f * j + 49.0f * ph),
                                     1.3f * std::cos(0.2f * j + 105.0f * ph)) * 2.1f;
        const Vector C2 = M + Vector(1.3f * std::cos(0.16f * j + 91.0f * ph), 1.6f * std::cos(0.24f * j + 49.0f * ph),
                                     1.9f * std::cos(0.134f * j + 77.0f * ph)) * 2.1f;
        path.set(B, C1, C2, T);

        const float t = std::sin(std::fmod(0.4f * 0.7f * ph + 0.3f * q + 5.0f * p, 1.0f) * 3.141592f);
        const Vector tint = first * t + second * (1.0f - t);

        // Bright only where the path moves in depth between two samples.
        Vector previous = B;
        for (int n = 0; n < kRibbonPoints; ++n) {
            const Vector P = path.getValue(n * 0.03448276f);
            const float d = std::fabs(P.z - previous.z);
            const Vector colour = tint * 5.0f * d;
            float* rgba = &ribbonColours[8 * n];
            rgba[0] = rgba[4] = colour.x;
            rgba[1] = rgba[5] = colour.y;
            rgba[2] = rgba[6] = colour.z;
            rgba[3] = rgba[7] = 0.4f * a;
            previous = P;
            ribbonStrip[2 * n] = P;
            ribbonStrip[2 * n + 1] = P + width;
        }
        arrays.drawInOrder(GX_QUAD_STRIP, ribbonStrip, ribbonColours, 2 * kRibbonPoints);
    }
    // The current colour the immediate-mode strips left, for whatever draws next.
    gxColor4fv(&ribbonColours[4 * (2 * kRibbonPoints - 1)]);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float RibbonCurtainEffect::strength(float p) { return fadeInOut(p, 0.1f, 0.9f, 1.0f); }

void RibbonCurtainEffect::feedHits(int position, float a) {
    const float h = hitTrack.level(position) * a;
    if (hitTrack.isNewTrigger() && cursorIndex < kLevelCount - 1) cursorIndex += 1;
    // A strong hit always takes the slot over, even from a brighter value.
    if (levels[cursorIndex] < h || h > 0.705f) levels[cursorIndex] = h;
}

void RibbonCurtainEffect::advancePhase(float p, float s) {
    RibbonCurtainState& st = currentShow().ribbonCurtain;
    const float rise = std::sin(linearRamp(p, 0.0f, 0.1f) * 1.570796f);
    const float k = rise * rise;
    // Fixed steps of a thousandth of the scene: at least 0.0003 each, more
    // when the music is loud.
    const int due = st.steps.take(p, 0.001f);
    if (due > 0) {
        const float inc = std::pow(s * 0.0008f, 1.05f) * k + 0.0003f;
        for (int step = 0; step < due; ++step) st.phase += inc;
    }
}
