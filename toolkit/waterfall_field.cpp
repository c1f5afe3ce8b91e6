// The spectrum waterfall field: history steps and line drawing.
#include "toolkit/waterfall_field.h"

#include "gl/draw.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "toolkit/sweep_arrays.h"

using VELMORA_ORBISANE::Vector;

// Rest x starts at -2 and rises by rowSpacing per row; z starts at -2 and rises by 0.04 per band,
// so 100 columns span -2 to 1.96. The line buffers hold two points per band for every row but the
// newest.
WaterfallField::WaterfallField(const WaterfallShape& shape)
    : layout(shape),
      grid(static_cast<size_t>(shape.rows) * shape.columns),
      heights(static_cast<size_t>(shape.rows) * shape.columns, 0.0f),
      spectrum(),
      linePositions(static_cast<size_t>(shape.rows - 1) * shape.columns * 2),
      lineColours(static_cast<size_t>(shape.rows - 1) * shape.columns * 2 * 4) {
    assert(shape.rows >= 2 && "a row is drawn against its newer neighbour");
    assert(shape.columns >= 1 && shape.columns <= 1024 && "columns come from a 1024-band read");
    assert(shape.stepProgress > 0.0f && "a zero step would never end");
    for (int i = 0; i < shape.rows; ++i)
        for (int j = 0; j < shape.columns; ++j)
            grid[i * shape.columns + j] =
                Vector(shape.rowSpacing * static_cast<float>(i) - 2.0f, 0.0f, 0.04f * static_cast<float>(j) - 2.0f);
}

int WaterfallField::advance(FixedSteps& steps, float p, SpectrumReader readSpectrum) {
    const int columns = layout.columns;
    const int newest = (layout.rows - 1) * columns;
    const int due = steps.take(p, layout.stepProgress);
    for (int s = 0; s < due; ++s) {
        // Zeroing first makes any band the reader leaves unwritten count as silence rather than as
        // the previous read.
        std::fill(spectrum, spectrum + 1024, 0.0f);
        readSpectrum(spectrum, 1024);
        // Moving every row one place towards index 0 drops the oldest row and frees the last row
        // for the new snapshot.
        std::copy(heights.begin() + columns, heights.end(), heights.begin());
        // Magnitudes are never negative; the guard keeps a faulty band from
        // turning into NaN through the fractional power.
        for (int j = 0; j < columns; ++j)
            heights[newest + j] = std::pow(std::max(spectrum[j], 0.0f), layout.exponent);
    }
    return due;
}

void WaterfallField::drawLines(float p, float strength) {
    const int columns = layout.columns;
    const int lineVertices = 2 * columns;
    const float farShade = 0.34f * (1.0f - p);
    Vector* at = linePositions.data();
    float* rgba = lineColours.data();
    for (int i = 0; i + 1 < layout.rows; ++i) {
        for (int j = 0; j < columns; ++j, at += 2, rgba += 8) {
            const Vector a = point(i, j);
            const Vector b = point(i + 1, j);
            // For example a.y 0.1, b.y 0.05, strength 1, p 0 and a.z -2 give 0.75 + 0.6 + 0.68 =
            // 2.03, which GL clamps; the z term brightens low z and vanishes as p reaches 1.
            const float c = strength * (15.0f * (a.y - b.y) + 0.6f - farShade * a.z);
            for (int k = 0; k < 8; ++k) rgba[k] = c;
            at[0] = a;
            // Each band adds its point and that point moved by tooth, so a row's strip zigzags
            // between the two.
            at[1] = a + layout.tooth;
        }
    }
    const SweepArrays arrays;
    for (int i = 0; i + 1 < layout.rows; ++i)
        arrays.drawInOrder(GX_LINE_STRIP, linePositions.data() + i * lineVertices,
                           lineColours.data() + i * lineVertices * 4, lineVertices);
    // drawInOrder leaves the current colour untouched, so the last point's colour is set here
    // explicitly.
    gxColor4fv(&lineColours[lineColours.size() - 4]);
}

Vector WaterfallField::point(int row, int column) const {
    const int k = row * layout.columns + column;
    return grid[k] + Vector(0.0f, heights[k], 0.0f);
}
