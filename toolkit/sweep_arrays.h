// Swept tubes, strands and ribbons drawn from client-side vertex arrays: the
// scene works out one RGBA colour per vertex (it depends only on the vertex
// normal and the frame's values), and GL draws the triangles through the corner
// list of sweepCornerIndices, or a scene's own list in the same segment layout,
// or a strip or line straight through the vertices in order.
// Geometry that never changes can live in buffer objects instead (StaticArray),
// filled once at start-up, so that a frame sends GL only its colours; every
// draw leaves both buffer bindings at 0, so other pointers stay client memory.
// Draws through the drawing layer's arrays (gl/draw.h); the scenes' init and
// draw operations only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "gl/draw.h"

// One array of start-up data (positions or a corner list) for GL to keep. It
// reads from the client memory it was given until upload() has copied that
// into a buffer object; the memory must live as long as the array reads it
// (releaseUploaded frees it once it no longer does).
class StaticArray {
public:
    StaticArray(const void* data, size_t bytes) : data(data), bytes(bytes) {}
    ~StaticArray();
    StaticArray(StaticArray&& other) noexcept;
    StaticArray(const StaticArray&) = delete;
    StaticArray& operator=(const StaticArray&) = delete;
    StaticArray& operator=(StaticArray&&) = delete;

    // Copies the data into a static buffer of the drawing layer (vertex
    // positions or indices). Once only: a second call does nothing, and so
    // does a call while the layer has no static buffers (before the
    // buffer-object entry points were fetched).
    void upload(GxBufferKind kind);

    unsigned int buffer() const { return name; }  // 0 while in client memory
    // What a pointer or draw call takes with buffer() bound.
    const void* source() const { return name != 0 ? nullptr : data; }

private:
    const void* data;
    size_t bytes;
    unsigned int name = 0;
};

// Frees `copy`, the client memory `array` was made from, once GL keeps the
// array in a buffer object; without one the array still draws from `copy`.
template <typename T>
void releaseUploaded(const StaticArray& array, std::vector<T>& copy) {
    if (array.buffer() != 0) std::vector<T>().swap(copy);
}

// The vertex and colour arrays are switched on while it lives.
class SweepArrays {
public:
    SweepArrays();
    ~SweepArrays();
    SweepArrays(const SweepArrays&) = delete;
    SweepArrays& operator=(const SweepArrays&) = delete;

    // GX_TRIANGLES through the first `triangles` triangles of `corners`, whose
    // entries index vertices 0 .. vertexCount - 1 of `positions` and `rgba`
    // (four floats per vertex). Nothing is drawn for no triangles.
    void draw(const VELMORA_ORBISANE::Vector* positions, const float* rgba, int vertexCount,
              const uint32_t* corners, int triangles) const;

    // The same with the positions and corners GL keeps; only the colours are
    // sent. `corners` holds unsigned 32-bit indices like sweepCornerIndices'.
    void draw(const StaticArray& positions, const float* rgba, int vertexCount, const StaticArray& corners,
              int triangles) const;

    // One primitive of GL `mode` (a strip or a line) through vertices 0 ..
    // count - 1 in order: what gxBegin(mode), colour and vertex per entry,
    // gxEnd would draw, except that the current colour is left as it was.
    // With no colours (null rgba) every vertex takes the current colour, as
    // in a gxBegin/gxEnd that sets none. Nothing is drawn for no vertices.
    void drawInOrder(GxEnum mode, const VELMORA_ORBISANE::Vector* positions, const float* rgba,
                     int count) const;
};

// Hands what GL has queued so far to the driver after every `every`-th of a
// scene's many draws (drawn counts from 1). A software rasteriser such as
// llvmpipe keeps a frame's primitives until they are handed over and only then
// starts filling pixels, so a scene of thousands of lines or tubes held its
// whole queue (tens of MiB) at once and left the rasteriser threads idle while
// it was built; handed over in parts, the threads draw one part while the next
// is queued. The pixels are the same; a GPU driver merely submits sooner.
void flushEvery(int drawn, int every);
