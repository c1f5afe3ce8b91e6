// A camera flight along a bundle of eight winding tubes that grow forward on
// the z axis, inside a short tunnel of wide ring bands: three pulse with the
// shared 125 BPM beat, four switch with the music's accents and glow with
// them. The tubes turn blue on each accent; near the end the view rolls away.
// Drawn through the glow chain.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/envelope.h"
#include "toolkit/lit_meshes.h"
#include "toolkit/sweep_mesh.h"

class TubeBundleEffect : public VELMORA_ORBISANE::Base {
public:
    TubeBundleEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit TubeBundleEffect(const VELMORA_ORBISANE::Texture& photo);

    bool init(unsigned long start, unsigned long end) override;
    void advance() override;  // shared beat clock, accent level and count
    void draw() override;

    // Segments drawn of a tube of `ringCount` rings at progress p; the last,
    // zero-area segment is never among them.
    static int visibleSegments(float p, int ringCount);
    // Whether accent band i (1, 2, 4 or 5: z from 2i to 2i + 1) shows after
    // `accents` onsets.
    static bool accentBandShown(int i, int accents) { return accents % (i + 1) != 0; }

    int32_t tubeCount = 8;
    std::vector<SweepMesh> tubes;  // without triangles and normals once built (sweepDropFaces)
    EnvelopeTrack accents;
    int32_t accentCount = 0;  // onsets seen since init; never reset while the show runs
    int32_t ringPointCount = 0;
    std::vector<VELMORA_ORBISANE::Vector> ring;  // radius 10 in the plane z = 0
    // The seven bands' strips (ring point at z0, at z1, ..., the first again),
    // band after band; built with the ring, as they never change.
    std::vector<VELMORA_ORBISANE::Vector> bandStrips;

private:
    float beat = 0.0f;         // this frame's beat phase of the shared clock
    float accentLevel = 0.0f;  // this frame's summed accent envelopes

    // The tubes for GL, each vertex's lit share at least 0.25.
    LitMeshes meshes;

    void drawScene(float p, float v);
    // Band i, from z = 2i to 2i + 1: a strip round the ring, closed.
    void drawBand(int i);
    void drawTubes(float p, float v, float accent);
};
