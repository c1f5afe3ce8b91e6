// The closing view of the strand bundle from a camera circling it: each strand
// grows and shrinks with its own phase, and the strands lit at each 120 BPM
// beat show bright dashes (every third segment) in their colour. In the last
// seconds the dashes hold full strength while the picture fades to black.
// Drawn through the glow chain.
#pragma once

#include "engine/orbisane_classes.h"
#include "toolkit/strand_bundle.h"

class CirclingStrandsEffect : public VELMORA_ORBISANE::Base {
public:
    CirclingStrandsEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit CirclingStrandsEffect(const VELMORA_ORBISANE::Texture& photo);

    void draw() override;

    // Segments a strand of `ringCount` rings shows at progress p: it sways
    // between 2 and ringCount - 1 with its phase, never reaching the last,
    // zero-area segment.
    static int visibleSegments(float p, float phase, int ringCount);

    StrandBundle bundle;

private:
    void drawBody(float p, float fade);
    void drawStrands(float p, float fade, float beat);
};
