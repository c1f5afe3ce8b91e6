// Tube bundle and ring bands (96 to 128 s of the show).
#include "scenes/tube_bundle_effect.h"

#include "gl/draw.h"

#include <cmath>
#include <utility>

#include "assets/music/accent_times.h"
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

// The eight tube paths; t runs from 0 to a little past 1, a = 5.1575 t.
Vector tubePath0(float t) {
    const float a = 5.1575f * t;
    const float ang = cube(std::cos(6.0f * a)) + 1.45f * std::sin(56.0f * t);
    return polarPoint(1.5f * cube(std::sin(7.0f * a)), ang, 11.0f * a + 1.0f - 15.05f);
}
Vector tubePath1(float t) {
    const float a = 5.1575f * t;
    return Vector(std::cos(4.0f * a), 1.4f * std::sin(6.0f * a), 10.5f * a + 1.25f - 15.05f);
}
Vector tubePath2(float t) {
    const float a = 5.1575f * t;
    return knotWave(a, 1.4f, 10.7f * a + 1.125f - 14.5f);
}
Vector tubePath3(float t) {
    const float a = 5.1575f * t;
    return polarPoint(-cube(std::sin(4.0f * a)), 2.0f * std::cos(2.0f * a) * std::sin(6.0f * a), 10.0f * a - 14.75f);
}
Vector tubePath4(float t) {
    const float a = 5.1575f * t;
    return polarPoint(2.5f * cube(std::sin(7.0f * a)), 3.0f * cube(std::cos(6.0f * a)), 10.3f * a + 1.0f - 14.68f);
}
Vector tubePath5(float t) {
    const float a = 5.1575f * t;
    return Vector(std::cos(8.0f * a), std::sin(9.0f * a), 10.9f * a + 1.225f - 15.05f);
}
Vector tubePath6(float t) {
    const float a = 5.1575f * t;
    return knotWave(a, 1.0f, 11.0f * a + 1.125f - 15.07f);
}
Vector tubePath7(float t) {
    const float a = 5.1575f * t;
    return polarPoint(-1.9f * cube(std::sin(9.0f * a)), 2.0f * std::cos(2.0f * a) * std::sin(6.0f * a),
                      10.0f * a + 1.0f - 15.05f);
}

struct TubeShape {
    int ringCount;
    float radius;
    PathFunction path;
};
const TubeShape kTubes[8] = {
    {850, 0.015f, tubePath0},  {950, 0.045f, tubePath1},  {1050, 0.06f, tubePath2},
    {1750, 0.045f, tubePath3}, {1750, 0.045f, tubePath4}, {1050, 0.025f, tubePath5},
    {850, 0.015f, tubePath6},  {850, 0.015f, tubePath7},
};

// The music's accents, kept with the song's other hand-placed times.
constexpr auto& kAccents = accent_times::kTubeBundle;

constexpr int kBands = 7;  // z from 0 to 13 in steps of 2, each 1 deep

}  // namespace

// ---------------------------------------------------------------------------
// >>construction
// ---------------------------------------------------------------------------

TubeBundleEffect::TubeBundleEffect() : TubeBundleEffect(*orbGetTexture("texture_11_orig.jpg")) {}

TubeBundleEffect::TubeBundleEffect(const Texture& photo) : tubes(8) {
    randomSeed(21291);
    for (int i = 0; i < tubeCount; ++i) {
        SweepMesh& tube = tubes[i];
        tube.phase = random01() * 6.283184f;
        // Ten draws whose values are unused; they keep the colour picks where they belong.
        for (int k = 0; k < 10; ++k) randomInt();
        sweepCurve(tube, 6, kTubes[i].ringCount, kTubes[i].radius, kTubes[i].path);
        tube.colour = sampledColour(photo);  // no further scaling; a pure black pixel gives unit grey
        std::vector<uint32_t> corners = sweepCornerIndices(tube);
        // Faces turned away still keep a quarter of the light.
        std::vector<float> facing = sweepFacing(tube);
        for (float& d : facing) d = d > 0.25f ? d : 0.25f;
        sweepDropFaces(tube);
        meshes.add(tube.positions, std::move(facing), std::move(corners));
    }
    for (const auto& accent : kAccents) accents.add(accent[0], accent[1], 2);
}

// ---------------------------------------------------------------------------
// >>init
// ---------------------------------------------------------------------------

bool TubeBundleEffect::init(unsigned long s, unsigned long e) {
    ringPointCount = 64;
    ring.assign(64, Vector());
    for (int i = 0; i < ringPointCount; ++i) {
        // 6.28 rather than 2 pi: the closing gap is a little wider than the rest.
        const float a = static_cast<float>(i) / 64.0f * 6.28f;
        ring[i] = Vector(10.0f * std::sin(a), 10.0f * std::cos(a), 0.0f);
    }
    bandStrips.clear();
    for (int band = 0; band < kBands; ++band) {
        const float z0 = 2.0f * static_cast<float>(band), z1 = 2.0f * static_cast<float>(band) + 1.0f;
        for (int i = 0; i <= ringPointCount; ++i) {
            const Vector& r = ring[i < ringPointCount ? i : 0];
            bandStrips.emplace_back(r.x, r.y, r.z + z0);
            bandStrips.emplace_back(r.x, r.y, r.z + z1);
        }
    }
    accentCount = 0;
    meshes.upload();
    start = static_cast<uint32_t>(s);
    end = static_cast<uint32_t>(e);
    return true;
}

// ---------------------------------------------------------------------------
// >>advance
// ---------------------------------------------------------------------------

void TubeBundleEffect::advance() {
    beat = currentShow().sharedBeatClock.tick();
    accentLevel = accents.level(orbGetModulePosition());
    if (accents.isNewTrigger()) accentCount = accentCount + 1;
}

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void TubeBundleEffect::draw() {
    const float p = sceneProgress(time, start, end);
    drawScene(p, 1.0f);
}

void TubeBundleEffect::drawScene(float p, float v) {
    // The camera flies with the bundle; the target swings in from the side over
    // the first 7.5 %, and the view rolls away over the last 2.4 %.
    const float radius = std::cos(3.0414f * p) * 1.4f + 3.5f - 3.073f * p * p;
    const Vector wobble(0.4f * std::sin(7.0f * p) + 0.6f * std::cos(7.0f * p),
                        0.9f * std::cos(4.0f * p) + 0.4f * std::sin(11.0f * p),
                        0.7f * std::cos(15.0f * p) + 0.32f * std::sin(17.0f * p));
    const Vector eye =
        Vector(radius * std::cos(12.0f * p), radius * std::sin(16.0f * p), 66.0f * p - 20.0f) + wobble * radius;
    const float settle = 1.0f - linearRamp(p, 0.0f, 0.075f);
    const Vector swing = Vector(12.0f, 13.0f, 13.5f) * (settle * settle * settle * settle);
    const Vector target =
        Vector(0.3f * std::cos(16.0f * p), 1.6f * std::sin(13.6f * p), 40.0f * p * p - 7.0f) - swing;
    const float roll = linearRamp(p, 0.976f, 1.0f);
    gxLoadIdentity();
    gxRotatef(75.0f * roll * roll, -0.4f, -0.2f, -0.4f);
    gxLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 1.0, 0.0, 0.0);

    const float accent = accentLevel * v;

    gxColor3f(v * (0.24f + 0.25f * (1.0f - beat * beat)), v * 0.14f, v * (0.14f + 0.35f * beat));
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_BLEND);
    gxDisable(GX_TEXTURE_2D);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxPushMatrix();

    g_postProcessor.beginCapture(true);
    drawBand(6);
    drawBand(0);
    drawBand(3);
    // Accent bands: dark between accents, but still hiding what lies behind.
    gxColor3f(0.25f * accent * v, 0.0f, 0.455f * (accent * accent * accent) * v);
    for (const int i : {1, 2, 4, 5})  // 3 is the fixed band from 6 to 7
        if (accentBandShown(i, accentCount))
            drawBand(i);
    gxPopMatrix();

    gxColor3f(1.0f, 1.0f, 1.0f);
    gxDisable(GX_BLEND);
    gxEnable(GX_DEPTH_TEST);
    gxDisable(GX_TEXTURE_2D);
    drawTubes(p, v, accent);
    gxColor3f(1.0f, 1.0f, 1.0f);
    g_postProcessor.glowComposite(4, 0.005f, 0.005f, 0.9f, -1.0f, 0.95f);
}

void TubeBundleEffect::drawBand(int i) {
    const int strip = 2 * (ringPointCount + 1);
    const SweepArrays arrays;
    arrays.drawInOrder(GX_QUAD_STRIP, bandStrips.data() + i * strip, nullptr, strip);
}

void TubeBundleEffect::drawTubes(float p, float v, float accent) {
    const float blue = 0.35f * accent;
    // Each tube goes to the driver once drawn: a grown one is up to some 21k triangles.
    meshes.draw(
        [&](int t, float* rgba) {
            const SweepMesh& tube = tubes[t];
            const int segments = visibleSegments(p, tube.ringCount);
            if (segments == 0) return MeshShown{};
            const int vertices = (segments + 1) * tube.ringSize;  // segments stop short of the last ring's self-join
            const Vector& c = tube.colour;
            const float* facing = meshes.facing(t);
            for (int i = 0; i < vertices; ++i, rgba += 4) {
                const float k = facing[i] * v;
                rgba[0] = c.x * k;
                rgba[1] = c.y * k;
                rgba[2] = c.z * k + blue;
                rgba[3] = 0.9f;
            }
            return MeshShown{vertices, segments * 2 * tube.ringSize};
        },
        true);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int TubeBundleEffect::visibleSegments(float p, int ringCount) {
    const float growth = cosineEase(p, -0.3f, 1.0f) * static_cast<float>(ringCount - 1);
    // Segments s = 0, 1, ... while s < growth.
    if (!(growth > 0.0f)) return 0;
    const float whole = std::ceil(growth);
    return whole >= static_cast<float>(ringCount - 1) ? ringCount - 1 : static_cast<int>(whole);
}
