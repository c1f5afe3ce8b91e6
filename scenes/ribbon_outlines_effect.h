// Ninety ribbons drawn only as their two glowing edge lines (127.7 to 160 s),
// growing in eight waves along gently curling paths, coloured from random
// pixels of a photograph and lit by a point light; the group slides, turns,
// flips over once in the middle and is thrown past the viewer at the end.
// Geometry comes from the shared ribbon builder, built once in the constructor.
#pragma once

#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/ribbon_builder.h"

struct OutlineRibbon {
    int pointCount = 0;
    float growthStart = 0.0f;        // one of the eighths 0 .. 0.875
    float growthEnd = 0.0f;          // growth start + 0.1, jittered by up to 0.01
    VELMORA_ORBISANE::Vector colour;  // sampled from the photograph, at 70 %
    std::vector<VELMORA_ORBISANE::Vector> vertices;  // 2j left edge, 2j+1 right edge
    std::vector<VELMORA_ORBISANE::Vector> normals;   // of the undrawn band, not renormalised
    VELMORA_ORBISANE::Vector drift;   // moves the ribbon, scaled by progress
    // RGBA per vertex, the left edge's points then the right edge's: the point
    // light is fixed to the geometry, so each line point's colour is too.
    std::vector<float> lineColours;
};

class RibbonOutlinesEffect : public VELMORA_ORBISANE::Base {
public:
    // Reads "texture_11_orig.jpg" from the engine, which has loaded it by now.
    RibbonOutlinesEffect();
    // The same scene coloured from any photograph (tests use small ones).
    explicit RibbonOutlinesEffect(const VELMORA_ORBISANE::Texture& photo);
    void draw() override;

    int getRibbonCount() const { return ribbonCount; }
    const OutlineRibbon& getRibbon(int index) const { return ribbons[index]; }

    // A ribbon's path from the generator: direction, turn rates (at least the
    // minimum), band orientation and start, in the scene's order of draws.
    static RibbonPath drawPath();
    // One ribbon at progress p. The line state is set even when nothing
    // shows, and smoothing turned off again.
    void drawRibbon(const OutlineRibbon& ribbon, float p);
    // The glow's quick pulse: 2 on every 64th of the scene, falling off between.
    static float pulse(float p);

private:
    void build(const VELMORA_ORBISANE::Texture& photo);
    void drawRibbonGroup(float p);

    int ribbonCount;
    std::vector<OutlineRibbon> ribbons;
    // One ribbon's edge points as this frame places them, in the layout of
    // its line colours; rewritten for each ribbon and handed to GL as arrays.
    std::vector<VELMORA_ORBISANE::Vector> linePositions;
};
