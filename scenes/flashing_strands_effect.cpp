// Beat-lit strands with flashing bars (160 to 192 s of the show).
#include "scenes/flashing_strands_effect.h"

#include "gl/draw.h"

#include <cmath>

#include "engine/orbisane.h"
#include "toolkit/easing.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

FlashingStrandsEffect::FlashingStrandsEffect() : StrandScene(Layout::WholeStrands) {}

FlashingStrandsEffect::FlashingStrandsEffect(const Texture& photo) : StrandScene(photo, Layout::WholeStrands) {}

// ---------------------------------------------------------------------------
// >>init: the strand scenes' shared one
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void FlashingStrandsEffect::advance() {
    const float p = sceneProgress(time, start, end);
    beat = tickBeat(p);
    if (bundle.beatClock.isNewBeat()) {
        beatCount = beatCount + 1;
        barPosition = (random01() - 0.5f) * 0.18f + 0.34f;
    }
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void FlashingStrandsEffect::draw() {
    const float p = sceneProgress(time, start, end);
    drawGlowing(p, fadeInOut(p, 0.1f, 0.9f, 1.0f));
}

void FlashingStrandsEffect::drawBody(float p, float fade) {
    if (beatCount % 2 == 1) drawBars(fade);

    // The cluster recedes over the scene and jumps back on each beat.
    gxLoadIdentity();
    gxTranslatef(0.0f, 0.0f, -11.0f - beat - 3.0f * p - 2.5f * beat * beat * p * p);
    const float g = std::sin(linearRamp(p, 0.47f, 0.53f) * 1.570796f);
    gxRotatef(180.0f * g * g * g * g, 1.0f, 0.0f, 0.0f);  // the turn-over
    gxRotatef(10.0f * p + 31.0f, 0.4f, 0.7f, -1.0f);
    beginStrands(fade);
    drawStrands(p, fade, beat);
}

void FlashingStrandsEffect::drawBars(float fade) {
    orbPerspective2D(1.0f, 1.0f);
    gxLoadIdentity();
    gxDisable(GX_TEXTURE_2D);
    gxDisable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);
    gxDepthMask(false);  // the strands must still cover the bars
    const Vector colour = Vector(0.5f, 0.74f, 0.96f) * (0.8f * fade);
    gxColor3fv(&colour.x);
    const float y = barPosition;
    gxBegin(GX_QUADS);
    gxVertex2f(0.0f, y);
    gxVertex2f(1.0f, y);
    gxVertex2f(1.0f, y + 0.04f);
    gxVertex2f(0.0f, y + 0.04f);
    gxVertex2f(0.0f, 1.0f - y);
    gxVertex2f(1.0f, 1.0f - y);
    gxVertex2f(1.0f, 1.0f - y - 0.04f);
    gxVertex2f(0.0f, 1.0f - y - 0.04f);
    gxEnd();
    gxDepthMask(true);
    orbPerspective3D();
    gxLoadIdentity();
}

void FlashingStrandsEffect::drawStrands(float p, float fade, float beat) {
    const float alpha = 0.9f * fade;
    const float shadeFloor = (p + 1.0f) * 0.15f;  // lit strands never go fully dark on their shaded side
    meshes.draw(
        [&](int k, float* rgba) {
            const SweepMesh& strand = bundle.strands[k];
            // Unlit strands are drawn black: they hide what lies behind them.
            const float v = bundle.highlighted[k] == 1 ? 2.0f * beat : 0.0f;
            // The last, zero-area segment is left out, so the last ring's self-join is never used.
            const int segments = strand.ringCount - 1;
            const int vertices = strand.ringCount * strand.ringSize;
            shadeVertices(rgba, meshes.facing(k), vertices, strand.colour, shadeFloor, v, alpha);
            return MeshShown{vertices, segments * 2 * strand.ringSize};
        },
        false);
}
