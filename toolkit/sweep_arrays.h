// Swept tubes, strands and ribbons drawn from client-side vertex arrays: the
// scene works out one RGBA colour per vertex (it depends only on the vertex
// normal and the frame's values), and GL draws the triangles through the corner
// list of sweepCornerIndices, or a scene's own list in the same segment layout,
// or a strip or line straight through the vertices in order.
// Nothing in the show binds a buffer object to GL_ARRAY_BUFFER, so the
// pointers are client memory. Uses GL; the scenes' draw operations only.
#pragma once

#include <cstdint>

#include "engine/orbisane_classes.h"

// The vertex and colour arrays are switched on while it lives.
class SweepArrays {
public:
    SweepArrays();
    ~SweepArrays();
    SweepArrays(const SweepArrays&) = delete;
    SweepArrays& operator=(const SweepArrays&) = delete;

    // GL_TRIANGLES through the first `triangles` triangles of `corners`, whose
    // entries index vertices 0 .. vertexCount - 1 of `positions` and `rgba`
    // (four floats per vertex). Nothing is drawn for no triangles.
    void draw(const VELMORA_ORBISANE::Vector* positions, const float* rgba, int vertexCount,
              const uint32_t* corners, int triangles) const;

    // One primitive of GL `mode` (a strip or a line) through vertices 0 ..
    // count - 1 in order: what glBegin(mode), colour and vertex per entry,
    // glEnd would draw, except that GL's current colour is left as it was.
    // Nothing is drawn for no vertices.
    void drawInOrder(unsigned int mode, const VELMORA_ORBISANE::Vector* positions, const float* rgba,
                     int count) const;
};
