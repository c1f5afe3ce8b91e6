// The closing view of the strand bundle from a camera circling it: each strand
// grows and shrinks with its own phase, and the strands lit at each 120 BPM
// beat show bright dashes (every third segment) in their colour. In the last
// seconds the dashes hold full strength while the picture fades to black.
// Drawn through the glow chain.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/strand_bundle.h"
#include "toolkit/sweep_arrays.h"

class CirclingStrandsEffect : public VELMORA_ORBISANE::Base {
public:
    CirclingStrandsEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit CirclingStrandsEffect(const VELMORA_ORBISANE::Texture& photo);

    bool init(unsigned long start, unsigned long end) override;  // GL takes the segments' geometry
    void advance() override;  // beat clock and picks
    void draw() override;

    // Segments a strand of `ringCount` rings shows at progress p: it sways
    // between 2 and ringCount - 1 with its phase, never reaching the last,
    // zero-area segment.
    static int visibleSegments(float p, float phase, int ringCount);

    StrandBundle bundle;  // its strands keep only sizes, colour and phase once copied

private:
    float beat = 0.0f;  // this frame's dash strength (1 at a beat, held at 1 at the end)

    // Strands go to GL as vertex arrays. A dash's colour belongs to its
    // segment, and neighbouring segments share a ring, so each segment gets its
    // own copy of its two rings (8 vertices for the strands' 4-vertex rings).
    int segmentVertices = 0;                         // 2 * ringSize
    std::vector<std::vector<VELMORA_ORBISANE::Vector>> segmentPositions;  // per strand, per segment
    std::vector<std::vector<float>> segmentFacing;  // the same vertices' normal . light, fixed
    std::vector<uint32_t> segmentCorners;            // the triangles over those copies, segment by segment
    std::vector<float> vertexColours;                // RGBA of one strand's copies, rewritten per strand
    // The copies and corners never change: GL keeps them from init on,
    // and the client copies are freed then.
    std::vector<StaticArray> segmentPositionArrays;  // per strand
    std::vector<StaticArray> cornerArray;            // the one shared corner list

    void prepareArrays();
    void drawBody(float p, float fade);
    void drawStrands(float p, float fade, float beat);
};
