// Ring pulses and ribbon ladder (80-96 s of music): a back layer of oval rings
// with a highlight sweeping outwards, and a front ladder of Bezier ribbons
// swirling with the music's loudness. Each layer is captured and glowed on its
// own. Uses the post-processing passes, BeatClock and SpectrumHistory.
#pragma once

#include <memory>

#include "engine/orbisane_classes.h"

class BeatClock;
class SpectrumHistory;

class RibbonLadderEffect : public VELMORA_ORBISANE::Base {
public:
    RibbonLadderEffect();
    ~RibbonLadderEffect() override;
    RibbonLadderEffect(const RibbonLadderEffect&) = delete;
    RibbonLadderEffect& operator=(const RibbonLadderEffect&) = delete;

    void advance() override;  // loudness, phase steps, beat clock and count
    void draw() override;

    // Fade of the whole scene over its progress p: in over the first tenth,
    // out over the last hundredth.
    static float envelope(float p);
    // Turns front-layer time t (0..0.5) into fixed phase steps of 0.0005 of t,
    // each as large as the loudness level makes it. The swirl and its beat
    // count are the show's (ShowState::ribbonLadder), not this object's: they
    // carry on from wherever the show's last frame left them.
    static void advancePhase(float t, float level);

private:
    void drawRings(float p, float e, float amount);
    void drawLadder(float t, float e);

    // Declared in this order so that destruction deletes the loudness history
    // first, then the clock.
    std::unique_ptr<BeatClock> beatClock;          // 120 BPM, offset 0
    std::unique_ptr<SpectrumHistory> loudness;     // length 1: the current energy
    float level = 0.0f;  // this frame's loudness, from advance()
    float beat = 0.0f;   // this frame's beat phase (1 at a beat), from advance()
    // Unit directions of the ring strips (x = cos, y = 4/3 sin), built once.
    VELMORA_ORBISANE::Vector ringDirection[100];
    VELMORA_ORBISANE::Vector edgePoints[30];       // one ribbon's points, for its edge line
    // One ring strip, one ribbon band and its edge line as this frame shows
    // them, rewritten for each and handed to GL as vertex arrays.
    VELMORA_ORBISANE::Vector ringStrip[200];  // inner and outer point per step
    VELMORA_ORBISANE::Vector bandStrip[60];   // a point and the one above it
    float bandColours[60 * 4];                // RGBA per band vertex
    float edgeColours[30 * 4];                // RGBA per edge point
};
