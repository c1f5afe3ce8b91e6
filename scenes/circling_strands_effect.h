// The closing view of the strand bundle from a camera circling it: each strand
// grows and shrinks with its own phase, and the strands lit at each 120 BPM
// beat show bright dashes (every third segment) in their colour. In the last
// seconds the dashes hold full strength while the picture fades to black.
// Drawn through the glow chain.
#pragma once

#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/strand_scene.h"

class CirclingStrandsEffect : public StrandScene {
public:
    CirclingStrandsEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit CirclingStrandsEffect(const VELMORA_ORBISANE::Texture& photo);

    void advance() override;  // beat clock and picks
    void draw() override;

    // Segments a strand of `ringCount` rings shows at progress p: it sways
    // between 2 and ringCount - 1 with its phase, never reaching the last,
    // zero-area segment.
    static int visibleSegments(float p, float phase, int ringCount);

private:
    float beat = 0.0f;  // this frame's dash strength (1 at a beat, held at 1 at the end)

    // A dash's colour belongs to its segment, and neighbouring segments share
    // a ring, so each segment gets its own copy of its two rings (8 vertices
    // for the strands' 4-vertex rings), and GL draws the copies.
    int segmentVertices = 0;                                               // 2 * ringSize
    std::vector<std::vector<VELMORA_ORBISANE::Vector>> segmentPositions;  // per strand, until init

    void prepareArrays();
    void drawBody(float p, float fade) override;
    void drawStrands(float p, float fade, float beat);
};
