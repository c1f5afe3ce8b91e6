// The strand bundle as a slowly turning cluster against black: a new random
// set of strands lights up in colour at every 120 BPM beat and fades until the
// next, two light-blue bars flash behind it every second beat, and half-way
// through the cluster turns over. Drawn through the glow chain.
#pragma once

#include <cstdint>

#include "toolkit/strand_scene.h"

class FlashingStrandsEffect : public StrandScene {
public:
    FlashingStrandsEffect();  // colours from "texture_11_orig.jpg" (the engine's)
    explicit FlashingStrandsEffect(const VELMORA_ORBISANE::Texture& photo);

    void advance() override;  // beat clock, picks, beat count, bar position
    void draw() override;

    // Both carry over from frame to frame for the life of the show: the
    // count's parity decides whether the bars show.
    int32_t beatCount = 0;
    float barPosition = 0.34f;  // lower bar's height in the unit square

private:
    float beat = 0.0f;  // this frame's beat phase (1 at a beat), from advance()

    void drawBody(float p, float fade) override;
    void drawBars(float fade);
    void drawStrands(float p, float fade, float beat);
};
