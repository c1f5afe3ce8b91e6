// The strand bundle as a slowly turning cluster against black: a new random
// set of strands lights up in colour at every 120 BPM beat and fades until the
// next, two light-blue bars flash behind it every second beat, and half-way
// through the cluster turns over. Drawn through the glow chain.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/strand_bundle.h"
#include "toolkit/sweep_arrays.h"

class FlashingStrandsEffect : public VELMORA_ORBISANE::Base {
public:
    FlashingStrandsEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit FlashingStrandsEffect(const VELMORA_ORBISANE::Texture& photo);

    bool init(unsigned long start, unsigned long end) override;  // GL takes the strands' geometry
    void advance() override;  // beat clock, picks, beat count, bar position
    void draw() override;

    StrandBundle bundle;  // its strands without triangles and normals once the arrays are made
    // Both carry over from frame to frame for the life of the process: the
    // count's parity decides whether the bars show.
    int32_t beatCount = 0;
    float barPosition = 0.34f;  // lower bar's height in the unit square

private:
    float beat = 0.0f;  // this frame's beat phase (1 at a beat), from advance()

    // Strands go to GL as vertex arrays; all share one layout, so one corner list.
    std::vector<uint32_t> strandCorners;  // see sweepCornerIndices
    std::vector<float> vertexColours;     // RGBA per vertex of one strand, rewritten per strand
    // The light is fixed to the geometry: each vertex's normal . light is too.
    std::vector<std::vector<float>> strandFacing;  // per strand and vertex
    // The positions and corners never change: GL keeps them from init on,
    // and the client copies are freed then.
    std::vector<StaticArray> strandPositionArrays;  // per strand
    std::vector<StaticArray> cornerArray;           // the one shared corner list

    void drawBody(float p, float fade);
    void drawBars(float fade);
    void drawStrands(float p, float fade, float beat);
    void prepareArrays();
};
