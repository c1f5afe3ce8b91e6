// Curve tubes with helix ribbon and rings (64 to 80 s of the show).
#include "scenes/curve_tubes_effect.h"

#include "gl/draw.h"

#include <cmath>
#include <utility>

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"
#include "toolkit/sampled_colour.h"
#include "toolkit/show_state.h"
#include "toolkit/tube_paths.h"
#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

namespace {

// The four tube paths; t runs from 0 to a little past 1, s = 3.75 t.
const PathFunction kTubePaths[4] = {
    [](float t) {
        // The z term runs from -14 at t = 0 to 23.5 at t = 1 (s = 3.75), so this tube grows along
        // z like the others.
        const float s = 3.75f * t;
        return polarPoint(2.5f * cube(std::sin(7.0f * s)), 3.0f * cube(std::cos(6.0f * s)), 10.0f * s + 1.0f - 15.0f);
    },
    [](float t) {
        const float s = 3.75f * t;
        return Vector(0.5f * std::sin(5.0f * s * s) + std::cos(2.0f * s),
                      0.5f * std::cos(5.0f * s * s) + std::sin(2.0f * s), 11.0f * s + 1.5f - 15.0f);
    },
    [](float t) {
        const float s = 3.75f * t;
        return knotWave(s, 1.0f, 11.0f * s + 1.5f - 15.0f);
    },
    [](float t) {
        const float s = 3.75f * t;
        const float cs = cube(std::cos(7.0f * s) * std::sin(6.0f * s));
        return polarPoint(cube(std::sin(9.0f * s)), 2.0f * (cs * cs), 10.0f * s - 15.0f);
    },
};

}  // namespace

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

CurveTubesEffect::CurveTubesEffect() : CurveTubesEffect(*orbGetTexture("texture_11_orig.jpg")) {}

// The vector holds four meshes and kTubePaths holds four paths, matching tubeCount's value of 4,
// which the loop indexes both by.
CurveTubesEffect::CurveTubesEffect(const Texture& photo) : tubes(4) {
    // With a fixed seed, every draw in the loop below gets the same value on each run, including
    // the unused ones and the colour picks.
    randomSeed(2191);
    for (int i = 0; i < tubeCount; ++i) {
        // Eleven draws whose values are unused; they keep the colour picks where they belong.
        random01();
        randomVector();
        for (int k = 0; k < 4; ++k) random01();
        randomVector();
        sweepCurve(tubes[i], 8, 750, 0.05f, kTubePaths[i]);
        tubes[i].colour = sampledColour(photo);  // a pure black pixel gives unit grey
        // Corners and facing are read from the full mesh, so they must be taken before
        // sweepDropFaces strips its triangles and normals.
        std::vector<uint32_t> corners = sweepCornerIndices(tubes[i]);
        std::vector<float> facing = sweepFacing(tubes[i]);
        sweepDropFaces(tubes[i]);
        meshes.add(tubes[i].positions, std::move(facing), std::move(corners));
    }
    for (int j = 0; j < 64; ++j) {
        // 0.015873017 is 1/63 and 6.283184 is a whole turn, so j = 63 lands back on j = 0's point
        // and closes the ring.
        const float a = static_cast<float>(j) * 0.015873017f * 6.283184f;
        ringX[j] = 15.0f * std::cos(a);
        ringY[j] = 15.0f * std::sin(a);
    }
    for (int i = 0; i < 10; ++i) {
        // The rings are spaced 8 apart in z: i = 0 sits at -40 and i = 9 at 32.
        const float z = (static_cast<float>(i) - 5.0f) * 0.1f * 80.0f;
        for (int j = 0; j < 64; ++j) {
            // Each ring takes 128 strip vertices, a pair per outline point: one at z and one at z
            // + 0.9.
            ringStrips[i * 128 + 2 * j] = Vector(ringX[j], ringY[j], z);
            ringStrips[i * 128 + 2 * j + 1] = Vector(ringX[j], ringY[j], z + 0.9f);
        }
    }
}

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool CurveTubesEffect::init(unsigned long s, unsigned long e) {
    helixPointCount = 300;
    helixPoints.assign(300, Vector());
    for (int i = 0; i < helixPointCount; ++i) {
        const float c = static_cast<float>(i) / 300.0f;
        // 37.697998 is six times 2π. Over the 300 points, z climbs from -8 to just under 20.5.
        const float angle = c * 37.697998f;  // six turns
        helixPoints[i] = Vector(4.5f * std::sin(angle), 4.5f * std::cos(angle), 28.5f * c - 8.0f);
    }
    // The ribbon's second edge is the first edge moved 0.5 along z, so the strip's width runs
    // along the axis.
    const Vector width(0.0f, 0.0f, 0.5f);
    helixStrip.assign(2 * helixPointCount, Vector());
    helixShape.assign(helixPointCount, 0.0f);
    helixColours.assign(2 * helixPointCount * 4, 0.0f);
    for (int i = 0; i < helixPointCount; ++i) {
        const float x = static_cast<float>(i);
        // The shape rises over points 0 to 25 and falls over points 275 to 300: point 0 gets 0 and
        // point 150 gets 1.
        helixShape[i] = (1.0f - cosineEase(x, 275.0f, 300.0f)) * cosineEase(x, 0.0f, 25.0f);
        helixStrip[2 * i] = helixPoints[i];
        helixStrip[2 * i + 1] = helixPoints[i] + width;
    }
    // After init, the generator's sequence starts from this seed whatever the constructor drew.
    randomSeed(1321);
    // This uploads the four meshes added in the constructor; meshes.draw relies on it.
    meshes.upload();
    start = static_cast<uint32_t>(s);
    end = static_cast<uint32_t>(e);
    return true;
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void CurveTubesEffect::advance() { beat = currentShow().sharedBeatClock.tick(); }

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void CurveTubesEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float fade = fadeIn(p, 0.1f);  // never fades out
    // Capture has to begin before anything is drawn, and the glow composite runs on what was
    // captured since then.
    g_postProcessor.beginCapture(true);
    drawBody(p, fade, beat);
    g_postProcessor.glowComposite(3, 0.006f, 0.006f, 0.9f, -1.0f, 0.95f);
}

void CurveTubesEffect::drawBody(float p, float fade, float beat) {
    // The camera weaves round the axis on a shrinking radius while flying along it.
    const float k = 0.41f * std::sin(3.414f * p) + 3.0f - 3.0f * p;
    const Vector offset = Vector(0.4f * std::sin(14.0f * p) + 0.6f * std::cos(11.0f * p),
                                 0.9f * std::cos(11.0f * p) + 0.4f * std::sin(7.0f * p),
                                 0.7f * std::cos(15.0f * p) + 0.32f * std::sin(17.0f * p)) *
                          k;
    // The eye travels from z = -20 to 36 while the centre moves from -7 to 33, and the x axis is
    // up.
    const Vector along(k * std::cos(12.0f * p), k * std::sin(16.0f * p), 56.0f * p - 20.0f);
    const Vector eye = along + offset;
    const Vector centre(0.3f * std::cos(16.0f * p), 1.4f * std::sin(13.6f * p), 40.0f * p * p - 7.0f);
    gxLoadIdentity();
    gxLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 1.0, 0.0, 0.0);

    // The net state after these six calls is additive blending (source alpha, one) with depth
    // testing on and texturing off, for the helix and the rings.
    gxDisable(GX_BLEND);
    gxEnable(GX_DEPTH_TEST);
    gxEnable(GX_TEXTURE_2D);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxEnable(GX_BLEND);
    gxDisable(GX_TEXTURE_2D);

    drawHelix(fade);
    drawRings(p, fade);

    // Blend goes off again and the colour is reset, so the tubes draw opaque.
    gxColor3f(1.0f, 1.0f, 1.0f);
    gxDisable(GX_BLEND);
    gxEnable(GX_DEPTH_TEST);
    drawTubes(p, fade, beat);
    gxColor3f(1.0f, 1.0f, 1.0f);
}

void CurveTubesEffect::drawHelix(float fade) {
    // Ends fade over 25 points each; the whole strip with the scene's fade.
    for (int i = 0; i < helixPointCount; ++i) {
        const float alpha = helixShape[i] * fade;
        // Each point owns eight floats: the same RGBA for both of its strip vertices.
        float* rgba = &helixColours[8 * i];
        rgba[0] = rgba[4] = 0.4f;
        rgba[1] = rgba[5] = 0.1f;
        rgba[2] = rgba[6] = 0.6f;
        rgba[3] = rgba[7] = alpha;
    }
    const SweepArrays arrays;
    arrays.drawInOrder(GX_QUAD_STRIP, helixStrip.data(), helixColours.data(), 2 * helixPointCount);
}

void CurveTubesEffect::drawRings(float p, float fade) {
    // g climbs from 0.1 to 0.25 and drops back 16 times. For example, p = 0.53 gives a fraction of
    // 0.48, so g is about 0.172.
    const float g = static_cast<float>(std::fmod(16.0f * p, 1.0)) * 0.15f + 0.1f;  // 16 sawtooth flashes
    const SweepArrays arrays;
    for (int i = 0; i < 10; ++i) {
        // w is 0 for ring 0, 1 for ring 5, and about 0.17 for ring 9.
        const float w = std::pow(std::sin(0.1f * static_cast<float>(i) * 3.141592f), 1.5f);
        // Blending is off for every ring, so a ring covers what lies behind it, and ring 0 (w = 0)
        // is drawn black.
        gxDisable(GX_BLEND);
        const Vector colour = Vector(0.4f, 1.0f, 0.76f) * g * fade * w;
        // Set inside the strip, the colour belongs to each vertex rather than
        // standing for all of them (GL interpolates the two differently).
        for (int k = 0; k < 128; ++k) {
            ringColours[4 * k] = colour.x;
            ringColours[4 * k + 1] = colour.y;
            ringColours[4 * k + 2] = colour.z;
            ringColours[4 * k + 3] = 1.0f;
        }
        arrays.drawInOrder(GX_QUAD_STRIP, &ringStrips[i * 128], ringColours, 128);
        gxColor3fv(&colour.x);  // the current colour the immediate-mode strip left
    }
}

void CurveTubesEffect::drawTubes(float p, float fade, float beat) {
    // Each tube goes to the driver once drawn: a grown one is some 12k triangles.
    meshes.draw(
        [&](int k, float* rgba) {
            const SweepMesh& tube = tubes[k];
            const int segments = visibleSegments(p, beat, tube.ringCount);
            // An empty MeshShown means nothing of this tube is drawn.
            if (segments == 0) return MeshShown{};
            // All segments but the last need one ring more than their count. With ringCount 10, 4
            // segments use 5 rings, while 10 segments use all 10.
            const int rings = segments < tube.ringCount ? segments + 1 : tube.ringCount;
            const int vertices = rings * tube.ringSize;
            const float* facing = meshes.facing(k);
            for (int v = 0; v < vertices; ++v, rgba += 4) {
                // The beat brightens every vertex. The floor of 0.05 keeps surfaces facing away
                // faintly in the tube's colour instead of black.
                float d = facing[v] + 0.25f * beat;
                if (d < 0.05f) d = 0.05f;
                const Vector c = tube.colour * d * fade;
                rgba[0] = c.x;
                rgba[1] = c.y;
                rgba[2] = c.z;
                rgba[3] = 0.9f;
            }
            return MeshShown{vertices, segments * 2 * tube.ringSize};
        },
        true);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int CurveTubesEffect::visibleSegments(float p, float beat, int ringCount) {
    // p = 0 already lies 1.4/2.4 of the way through the ease, so the tubes start partly grown and
    // reach full length at p = 1.
    const float e = cosineEase(p, -1.4f, 1.0f);
    const float v = static_cast<float>(ringCount - 1) * (e * e) + beat;
    // Segments s = 0, 1, ... while s < v: the smallest whole number not below v.
    if (!(v > 0.0f)) return 0;
    const float whole = std::ceil(v);
    // With ringCount 10 and e = 1, a beat of 0 gives v = 9, so 9 segments. A beat of 0.3 gives a
    // ceiling of 10, which is clamped to 10. v = 4.2 gives 5.
    return whole >= static_cast<float>(ringCount) ? ringCount : static_cast<int>(whole);
}
