// Circling dashed strands (208 s to the end of the show).
#include "scenes/circling_strands_effect.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

CirclingStrandsEffect::CirclingStrandsEffect() { prepareArrays(); }

CirclingStrandsEffect::CirclingStrandsEffect(const Texture& photo) : bundle(photo) { prepareArrays(); }

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool CirclingStrandsEffect::init(unsigned long s, unsigned long e) {
    for (size_t k = 0; k < segmentPositionArrays.size(); ++k) {
        segmentPositionArrays[k].upload(GL_ARRAY_BUFFER_ARB);
        releaseUploaded(segmentPositionArrays[k], segmentPositions[k]);
    }
    cornerArray[0].upload(GL_ELEMENT_ARRAY_BUFFER_ARB);
    releaseUploaded(cornerArray[0], segmentCorners);
    return Base::init(s, e);
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void CirclingStrandsEffect::advance() {
    const float p = sceneProgress(time, start, end);
    beat = bundle.beatClock.tick();
    if (orbGetModulePosition() > 224000) beat = 1.0f;  // dashes stop pulsing at the very end
    if (bundle.beatClock.isNewBeat()) bundle.pickHighlights(p);
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void CirclingStrandsEffect::draw() {
    const float p = sceneProgress(time, start, end);
    // Black from 0.9 on, under the end screen's last seconds.
    const float fade = fadeInOut(p, 0.1f, 0.8f, 0.9f);
    g_postProcessor.beginCapture(true);
    drawBody(p, fade);
    g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1.0f, 1.0f);
}

void CirclingStrandsEffect::drawBody(float p, float fade) {
    const Vector eye = Vector(0.0f, 0.0f, -11.0f) + Vector(std::cos(4.0f * p), std::sin(4.0f * p), 0.0f) * 6.0f;
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(10.0f * p + 31.0f, 0.4f, 0.7f, -1.0f);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.2f * fade);
    glEnable(GL_DEPTH_TEST);
    drawStrands(p, fade, beat);
}

void CirclingStrandsEffect::drawStrands(float p, float fade, float beat) {
    const float alpha = 0.9f * fade;
    const float shadeFloor = (p + 1.0f) * 0.15f;
    const float dash = 2.0f * beat * fade;
    const float dim = 0.02f * fade;  // unlit segments keep a faint trace of their colour
    const SweepArrays arrays;
    for (int k = 0; k < bundle.strandCount; ++k) {
        const SweepMesh& strand = bundle.strands[k];
        const bool lit = bundle.highlighted[k] == 1;
        const int segments = visibleSegments(p, strand.phase, strand.ringCount);
        if (segments <= 0) continue;
        const float* facing = segmentFacing[k].data();
        float* rgba = vertexColours.data();
        for (int s = 0; s < segments; ++s) {
            const float c = lit && s % 3 == 0 ? dash : dim;
            for (int i = 0; i < segmentVertices; ++i, ++facing, rgba += 4) {
                float d = *facing;
                if (d < shadeFloor) d = shadeFloor;
                const Vector colour = strand.colour * d * c;
                rgba[0] = colour.x;
                rgba[1] = colour.y;
                rgba[2] = colour.z;
                rgba[3] = alpha;
            }
        }
        arrays.draw(segmentPositionArrays[k], vertexColours.data(), segments * segmentVertices, cornerArray[0],
                    segments * strand.ringSize * 2);
    }
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int CirclingStrandsEffect::visibleSegments(float p, float phase, int ringCount) {
    const float sway = 9.0f * p;
    int n = static_cast<int>((std::sin(sway + phase) * 0.5f + 0.55f) * static_cast<float>(ringCount));
    if (n > ringCount - 1) n = ringCount - 1;
    return n;
}

void CirclingStrandsEffect::prepareArrays() {
    const Vector light(1.0f, 0.0f, 1.0f);  // not normalised: faces turned to it reach 1.41
    const int n = bundle.strands[0].ringSize;
    const int drawable = bundle.strands[0].ringCount - 1;  // the closing segment is never shown
    segmentVertices = 2 * n;
    // Corner (ring r, vertex j) of segment s is copy s * 2n + (r - s) * n + j.
    const std::vector<uint32_t> corners = sweepCornerIndices(bundle.strands[0]);
    segmentCorners.clear();
    for (int s = 0; s < drawable; ++s)
        for (int c = 0; c < 2 * n * 3; ++c) {
            const uint32_t corner = corners[static_cast<size_t>(s) * 2 * n * 3 + c];
            const int ring = static_cast<int>(corner) / n;
            segmentCorners.push_back(static_cast<uint32_t>(s * 2 * n + (ring - s) * n + static_cast<int>(corner) % n));
        }
    segmentPositions.assign(bundle.strands.size(), {});
    segmentFacing.assign(bundle.strands.size(), {});
    for (size_t k = 0; k < bundle.strands.size(); ++k) {
        SweepMesh& strand = bundle.strands[k];
        segmentPositions[k].reserve(static_cast<size_t>(drawable) * 2 * n);
        segmentFacing[k].reserve(static_cast<size_t>(drawable) * 2 * n);
        for (int s = 0; s < drawable; ++s)
            for (int i = 0; i < 2 * n; ++i) {
                const int vertex = s * n + i;  // rings s and s + 1 lie next to each other
                segmentPositions[k].push_back(strand.positions[vertex]);
                segmentFacing[k].push_back(strand.normals[vertex].dotProduct(light));
            }
        // Drawn from the copies only: the strand keeps its sizes, colour and phase.
        sweepDropFaces(strand);
        std::vector<Vector>().swap(strand.positions);
    }
    vertexColours.resize(static_cast<size_t>(drawable) * 2 * n * 4);
    for (const std::vector<Vector>& copies : segmentPositions)
        segmentPositionArrays.emplace_back(copies.data(), copies.size() * sizeof(Vector));
    cornerArray.emplace_back(segmentCorners.data(), segmentCorners.size() * sizeof(uint32_t));
}
