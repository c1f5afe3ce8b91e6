// Ninety thin ribbons growing one after another along curling random paths in
// a turning, receding space (31.7 to 64 s): grey bands lit by a turning light,
// a soft edge line going from white to cyan or magenta that brightens on a
// 120 BPM beat, two dim bars behind, and a glow pulsing with progress.
// Geometry comes from the shared ribbon builder, built once in the constructor.
#pragma once

#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/beat_clock.h"

struct Ribbon {
    int pointCount = 0;
    float growthStart = 0.0f;  // progress at which the first point shows
    float growthEnd = 0.0f;    // progress from which all points show
    VELMORA_ORBISANE::Vector shade;  // grey base colour of the band
    std::vector<VELMORA_ORBISANE::Vector> vertices;  // 2j left edge, 2j+1 right edge
    std::vector<VELMORA_ORBISANE::Vector> normals;   // smoothed, not renormalised
    VELMORA_ORBISANE::Vector edgeColour;  // what the edge line turns to by the end
    VELMORA_ORBISANE::Vector drift;       // the whole ribbon moves this way with progress
};

class GrowingRibbonsEffect : public VELMORA_ORBISANE::Base {
public:
    GrowingRibbonsEffect();
    void advance() override;  // the beat clock
    void draw() override;

    int getRibbonCount() const { return ribbonCount; }
    const Ribbon& getRibbon(int index) const { return ribbons[index]; }

    // One ribbon at progress p and beat phase `beat`, lit from `light`. A ribbon
    // with no point to show issues no GL call at all.
    void drawRibbon(const Ribbon& ribbon, float p, float beat, const VELMORA_ORBISANE::Vector& light);
    // Brightness of the two background bars.
    static float barFade(float p);
    // The glow's quick pulse: 2 on every 64th of the scene, falling off between.
    static float pulse(float p);

private:
    void drawRibbonGroup(float p);

    BeatClock beatClock;
    float beat = 0.0f;  // this frame's beat phase (1 at a beat), from advance()
    int ribbonCount;
    std::vector<Ribbon> ribbons;

    // One ribbon's band and edge line as this frame shows them, rewritten for
    // each ribbon and handed to GL as vertex arrays: a third of a million
    // immediate-mode calls a frame otherwise.
    std::vector<VELMORA_ORBISANE::Vector> bandPositions;  // A_i, B_i as the strip takes them
    std::vector<float> bandColours;                       // RGBA per band vertex
    std::vector<VELMORA_ORBISANE::Vector> edgePositions;  // the lifted left edge
    std::vector<float> edgeColours;                       // RGBA per edge vertex
};
