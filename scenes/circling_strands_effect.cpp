// Circling dashed strands (208 s to the end of the show).
#include "scenes/circling_strands_effect.h"

#include "gl/draw.h"

#include <cmath>
#include <utility>

#include "engine/orbisane.h"
#include "toolkit/easing.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

CirclingStrandsEffect::CirclingStrandsEffect() : StrandScene(Layout::SceneOwn) { prepareArrays(); }

// Both constructors call prepareArrays() once the base class has built bundle. This one also hands
// the photo to StrandScene.
CirclingStrandsEffect::CirclingStrandsEffect(const Texture& photo) : StrandScene(photo, Layout::SceneOwn) {
    prepareArrays();
}

// ---------------------------------------------------------------------------
// >>init: the strand scenes' shared one
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void CirclingStrandsEffect::advance() {
    // p is the scene's progress between start and end, and tickBeat turns it into the pulse that
    // drawStrands uses to size the dashes.
    const float p = sceneProgress(time, start, end);
    beat = tickBeat(p);
    if (orbGetModulePosition() > 224000) beat = 1.0f;  // dashes stop pulsing at the very end
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void CirclingStrandsEffect::draw() {
    const float p = sceneProgress(time, start, end);
    // Black from 0.9 on, under the end screen's last seconds.
    drawGlowing(p, fadeInOut(p, 0.1f, 0.8f, 0.9f));
}

void CirclingStrandsEffect::drawBody(float p, float fade) {
    // The eye circles the point (0, 0, -11) with radius 6 in the x-y plane, at an angle of 4p
    // radians. p = 0 gives (6, 0, -11); p = 0.5 gives about (-2.50, 5.46, -11).
    const Vector eye = Vector(0.0f, 0.0f, -11.0f) + Vector(std::cos(4.0f * p), std::sin(4.0f * p), 0.0f) * 6.0f;
    gxLoadIdentity();
    gxLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    // The strands turn slowly about the fixed axis (0.4, 0.7, -1), by 31 at p = 0 plus 10 per unit
    // of progress.
    gxRotatef(10.0f * p + 31.0f, 0.4f, 0.7f, -1.0f);
    beginStrands(fade);
    drawStrands(p, fade, beat);
}

void CirclingStrandsEffect::drawStrands(float p, float fade, float beat) {
    const float alpha = 0.9f * fade;
    // The shading floor rises from 0.15 at p = 0 to 0.3 at p = 1.
    const float shadeFloor = (p + 1.0f) * 0.15f;
    const float dash = 2.0f * beat * fade;
    const float dim = 0.02f * fade;  // unlit segments keep a faint trace of their colour
    meshes.draw(
        [&](int k, float* rgba) {
            const SweepMesh& strand = bundle.strands[k];
            const bool lit = bundle.highlighted[k] == 1;
            const int segments = visibleSegments(p, strand.phase, strand.ringCount);
            // A strand with no visible segments adds no vertices and no corners.
            if (segments <= 0) return MeshShown{};
            const float* facing = meshes.facing(k);
            // facing steps by 2n per segment, matching the copies that prepareArrays laid out
            // segment after segment.
            for (int s = 0; s < segments; ++s, facing += segmentVertices) {
                // On a highlighted strand, segments 0, 3, 6 and so on take the dash brightness;
                // every other segment, and every segment of an unlit strand, takes dim.
                const float c = lit && s % 3 == 0 ? dash : dim;
                rgba = shadeVertices(rgba, facing, segmentVertices, strand.colour, shadeFloor, c, alpha);
            }
            // The second count is 2 × ringSize per segment, the number of corner triples each
            // segment has in the shared list built by prepareArrays.
            return MeshShown{segments * segmentVertices, segments * strand.ringSize * 2};
        },
        false);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int CirclingStrandsEffect::visibleSegments(float p, float phase, int ringCount) {
    const float sway = 9.0f * p;
    // The factor runs from 0.05 to 1.05, truncated toward zero. With 40 rings, that is 2 segments
    // at sin = -1; at sin = 1 it is 42, capped to 39.
    int n = static_cast<int>((std::sin(sway + phase) * 0.5f + 0.55f) * static_cast<float>(ringCount));
    if (n > ringCount - 1) n = ringCount - 1;
    return n;
}

void CirclingStrandsEffect::prepareArrays() {
    // Ring size and ring count are taken from strand 0 for every strand, so one shared corner list
    // fits only strands built with those same sizes.
    const int n = bundle.strands[0].ringSize;
    const int drawable = bundle.strands[0].ringCount - 1;  // the closing segment is never shown
    // Each segment owns copies of the two rings it joins, 2n vertices.
    segmentVertices = 2 * n;
    // Corner (ring r, vertex j) of segment s is copy s * 2n + (r - s) * n + j.
    const std::vector<uint32_t> corners = sweepCornerIndices(bundle.strands[0]);
    std::vector<uint32_t> segmentCorners;
    for (int s = 0; s < drawable; ++s)
        for (int c = 0; c < 2 * n * 3; ++c) {
            // Corner s·6n + c belongs to segment s. An original index of ring·n + j is moved into
            // that segment's copy. With n = 8, s = 3 and corner 33 (ring 4, j = 1), the new index
            // is 48 + 8 + 1 = 57.
            const uint32_t corner = corners[static_cast<size_t>(s) * 2 * n * 3 + c];
            const int ring = static_cast<int>(corner) / n;
            segmentCorners.push_back(static_cast<uint32_t>(s * 2 * n + (ring - s) * n + static_cast<int>(corner) % n));
        }
    // One corner list serves every strand, since all of them share the same layout.
    meshes.shareCorners(std::move(segmentCorners));
    segmentPositions.assign(bundle.strands.size(), {});
    for (size_t k = 0; k < bundle.strands.size(); ++k) {
        SweepMesh& strand = bundle.strands[k];
        const std::vector<float> facing = sweepFacing(strand);
        std::vector<float> segmentFacing;
        segmentPositions[k].reserve(static_cast<size_t>(drawable) * 2 * n);
        segmentFacing.reserve(static_cast<size_t>(drawable) * 2 * n);
        for (int s = 0; s < drawable; ++s)
            for (int i = 0; i < 2 * n; ++i) {
                const int vertex = s * n + i;  // rings s and s + 1 lie next to each other
                segmentPositions[k].push_back(strand.positions[vertex]);
                segmentFacing.push_back(facing[vertex]);
            }
        // Drawn from the copies only: the strand keeps its sizes, colour and phase.
        sweepDropFaces(strand);
        // Swapping with an empty vector frees the storage, which clear() would keep.
        std::vector<Vector>().swap(strand.positions);
        // The positions stay in segmentPositions, owned by the effect, while the facing values are
        // moved into meshes.
        meshes.add(segmentPositions[k], std::move(segmentFacing));
    }
}
