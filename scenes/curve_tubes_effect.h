// Four knotted tubes growing along the z axis, a purple helix ribbon around
// them and ten wide rings the camera flies through; the tubes brighten on the
// shared 125 BPM beat. Drawn through the glow chain.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/lit_meshes.h"
#include "toolkit/sweep_mesh.h"

class CurveTubesEffect : public VELMORA_ORBISANE::Base {
public:
    // Builds the tubes, coloured from "texture_11_orig.jpg" (the engine's).
    CurveTubesEffect();
    // The same tubes coloured from a given picture.
    explicit CurveTubesEffect(const VELMORA_ORBISANE::Texture& photo);

    bool init(unsigned long start, unsigned long end) override;
    void advance() override;  // ticks the shared beat clock
    void draw() override;

    // Segments drawn of each tube at progress p and beat value b (the last,
    // zero-area segment only when b lifts the count past it).
    static int visibleSegments(float p, float beat, int ringCount);

    int32_t helixPointCount = 0;
    std::vector<VELMORA_ORBISANE::Vector> helixPoints;
    int32_t tubeCount = 4;
    std::vector<SweepMesh> tubes;  // without triangles and normals once built (sweepDropFaces)

private:
    float beat = 0.0f;  // this frame's beat phase of the shared clock, from advance()

    void drawBody(float p, float fade, float beat);
    void drawHelix(float fade);
    void drawRings(float p, float fade);
    void drawTubes(float p, float fade, float beat);

    // The tubes for GL: each vertex's colour depends only on its normal, so it
    // is worked out once per vertex instead of once per corner.
    LitMeshes meshes;

    // Ring outline (15 cos a, 15 sin a) for the 64 steps a = j/63 of a turn,
    // worked out once: it never changes.
    float ringX[64], ringY[64];
    // The ten rings' strips (ring point at z, at z + 0.9, ...), ring after ring.
    VELMORA_ORBISANE::Vector ringStrips[10 * 128];
    float ringColours[128 * 4];  // one ring's colour at every vertex, as the loop set it inside the strip
    // The helix strip (point, point lifted by the width, ...), its alpha before
    // the fade (once per point) and this frame's RGBA per vertex; built by init.
    std::vector<VELMORA_ORBISANE::Vector> helixStrip;
    std::vector<float> helixShape;
    std::vector<float> helixColours;
};
