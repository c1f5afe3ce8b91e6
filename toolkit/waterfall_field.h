// A spectrum waterfall: rows of spectrum snapshots laid side by side over a
// 4 x 4 floor, the newest entering at the high-x side while older rows move one
// place over. Shared by the two opening scenes, which differ only in the
// constants of WaterfallShape, their camera and their GL state around it.
// Reads the spectrum through orbGetSpectrum (or a stand-in given by tests).
#pragma once

#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/fixed_steps.h"

struct WaterfallShape {
    int rows;                        // snapshots kept; the last one is only a neighbour
    int columns;                     // spectrum bands shown along each line
    float rowSpacing;                // x of row i is rowSpacing * i - 2
    float exponent;                  // band magnitude -> height
    float stepProgress;              // progress one history step stands for
    VELMORA_ORBISANE::Vector tooth;  // offset of every second vertex of a line
};

using SpectrumReader = void (*)(float* buffer, int count);

class WaterfallField {
public:
    explicit WaterfallField(const WaterfallShape& shape);

    // Turns the progress made since the last call into history steps, one per
    // stepProgress (see FixedSteps; each scene keeps its own in the show's
    // state). Each step reads 1024 bands and enters the first `columns` of
    // them, raised to `exponent`, as the newest row. Returns the number of
    // steps taken.
    int advance(FixedSteps& steps, float p, SpectrumReader readSpectrum);

    // One GX_LINE_STRIP per row but the newest, each point shaded by how much
    // higher it lies than the same band one row newer (the level falling there).
    // The caller sets camera and state; colours clamp in GL. The lines go to GL
    // as vertex arrays; GL's current colour is left as the last point's, as
    // the gxBegin/gxEnd lines left it.
    void drawLines(float p, float strength);

    const WaterfallShape& shape() const { return layout; }
    // Rest position (row, column) lifted by its recorded height.
    VELMORA_ORBISANE::Vector point(int row, int column) const;
    float height(int row, int column) const { return heights[row * layout.columns + column]; }

private:
    WaterfallShape layout;
    std::vector<VELMORA_ORBISANE::Vector> grid;  // rows x columns rest positions, row-major
    std::vector<float> heights;                  // rows x columns, the last row newest
    float spectrum[1024];                        // one read, kept here so no frame allocates
    // This frame's lines, all rows but the newest: each band a point and its
    // tooth, both in the band's colour.
    std::vector<VELMORA_ORBISANE::Vector> linePositions;
    std::vector<float> lineColours;  // RGBA per point
};
