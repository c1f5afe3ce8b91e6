// Beat-lit strands with flashing bars (160 to 192 s of the show).
#include "scenes/flashing_strands_effect.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <utility>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

FlashingStrandsEffect::FlashingStrandsEffect() { prepareArrays(); }

FlashingStrandsEffect::FlashingStrandsEffect(const Texture& photo) : bundle(photo) { prepareArrays(); }

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool FlashingStrandsEffect::init(unsigned long s, unsigned long e) {
    for (size_t k = 0; k < strandPositionArrays.size(); ++k) {
        strandPositionArrays[k].upload(GL_ARRAY_BUFFER_ARB);
        releaseUploaded(strandPositionArrays[k], bundle.strands[k].positions);
    }
    cornerArray[0].upload(GL_ELEMENT_ARRAY_BUFFER_ARB);
    releaseUploaded(cornerArray[0], strandCorners);
    return Base::init(s, e);
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void FlashingStrandsEffect::advance() {
    const float p = sceneProgress(time, start, end);
    beat = bundle.beatClock.tick();
    if (bundle.beatClock.isNewBeat()) {
        bundle.pickHighlights(p);
        beatCount = beatCount + 1;
        barPosition = (random01() - 0.5f) * 0.18f + 0.34f;
    }
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void FlashingStrandsEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float fade = fadeInOut(p, 0.1f, 0.9f, 1.0f);
    g_postProcessor.beginCapture(true);
    drawBody(p, fade);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1.0f, 1.0f);
}

void FlashingStrandsEffect::drawBody(float p, float fade) {
    if (beatCount % 2 == 1) drawBars(fade);

    // The cluster recedes over the scene and jumps back on each beat.
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -11.0f - beat - 3.0f * p - 2.5f * beat * beat * p * p);
    const float g = std::sin(linearRamp(p, 0.47f, 0.53f) * 1.570796f);
    glRotatef(180.0f * g * g * g * g, 1.0f, 0.0f, 0.0f);  // the turn-over
    glRotatef(10.0f * p + 31.0f, 0.4f, 0.7f, -1.0f);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.2f * fade);
    glEnable(GL_DEPTH_TEST);
    drawStrands(p, fade, beat);
}

void FlashingStrandsEffect::drawBars(float fade) {
    orbPerspective2D(1.0f, 1.0f);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);  // the strands must still cover the bars
    const Vector colour = Vector(0.5f, 0.74f, 0.96f) * (0.8f * fade);
    glColor3fv(&colour.x);
    const float y = barPosition;
    glBegin(GL_QUADS);
    glVertex2f(0.0f, y);
    glVertex2f(1.0f, y);
    glVertex2f(1.0f, y + 0.04f);
    glVertex2f(0.0f, y + 0.04f);
    glVertex2f(0.0f, 1.0f - y);
    glVertex2f(1.0f, 1.0f - y);
    glVertex2f(1.0f, 1.0f - y - 0.04f);
    glVertex2f(0.0f, 1.0f - y - 0.04f);
    glEnd();
    glDepthMask(GL_TRUE);
    orbPerspective3D();
    glLoadIdentity();
}

void FlashingStrandsEffect::drawStrands(float p, float fade, float beat) {
    const float alpha = 0.9f * fade;
    const float shadeFloor = (p + 1.0f) * 0.15f;  // lit strands never go fully dark on their shaded side
    const SweepArrays arrays;
    for (int k = 0; k < bundle.strandCount; ++k) {
        const SweepMesh& strand = bundle.strands[k];
        // Unlit strands are drawn black: they hide what lies behind them.
        const float v = bundle.highlighted[k] == 1 ? 2.0f * beat : 0.0f;
        // The last, zero-area segment is left out, so the last ring's self-join is never used.
        const int segments = strand.ringCount - 1;
        const int vertices = strand.ringCount * strand.ringSize;
        const float* facing = strandFacing[k].data();
        float* rgba = vertexColours.data();
        for (int i = 0; i < vertices; ++i, rgba += 4) {
            float d = facing[i];
            if (d < shadeFloor) d = shadeFloor;
            const Vector c = strand.colour * d * v;
            rgba[0] = c.x;
            rgba[1] = c.y;
            rgba[2] = c.z;
            rgba[3] = alpha;
        }
        arrays.draw(strandPositionArrays[k], vertexColours.data(), vertices, cornerArray[0],
                    segments * 2 * strand.ringSize);
    }
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

void FlashingStrandsEffect::prepareArrays() {
    // Every strand has the same ring size and count, hence the same corner list.
    strandCorners = sweepCornerIndices(bundle.strands[0]);
    vertexColours.resize(bundle.strands[0].positions.size() * 4);
    const Vector light(1.0f, 0.0f, 1.0f);
    for (SweepMesh& strand : bundle.strands) {
        std::vector<float> facing(strand.normals.size());
        for (size_t i = 0; i < facing.size(); ++i) facing[i] = strand.normals[i].dotProduct(light);
        strandFacing.push_back(std::move(facing));
        sweepDropFaces(strand);
        strandPositionArrays.emplace_back(strand.positions.data(), strand.positions.size() * sizeof(Vector));
    }
    cornerArray.emplace_back(strandCorners.data(), strandCorners.size() * sizeof(uint32_t));
}
