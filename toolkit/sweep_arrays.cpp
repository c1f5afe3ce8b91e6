// Drawing swept meshes from client-side arrays; see sweep_arrays.h.
#include "toolkit/sweep_arrays.h"

#include <cassert>

#include "gl/draw.h"

// ---------------------------------------------------------------------------
// >>static arrays
// ---------------------------------------------------------------------------

StaticArray::~StaticArray() { gxDeleteStaticBuffer(name); }

// Takes over the other array's buffer name and zeroes it there, so only this array still holds
// that buffer.
StaticArray::StaticArray(StaticArray&& other) noexcept : data(other.data), bytes(other.bytes), name(other.name) {
    other.name = 0;
}

// After an upload has made a buffer, source() returns null, so draws read from the buffer and the
// client copy may go (see releaseUploaded).
void StaticArray::upload(GxBufferKind kind) {
    if (name != 0 || !gxHasStaticBuffers()) return;
    name = gxMakeStaticBuffer(kind, data, bytes);
}

// ---------------------------------------------------------------------------
// >>sweep arrays
// ---------------------------------------------------------------------------

namespace {
// Gives GL the address of the first vector's x as the start of the coordinate array.
const float* xyz(const VELMORA_ORBISANE::Vector* positions) { return &positions->x; }
}  // namespace

// Arrays stay on from construction to destruction, so the draws made through one instance need no
// per-call enabling.
SweepArrays::SweepArrays() { gxArraysOn(); }

SweepArrays::~SweepArrays() { gxArraysOff(); }

// vertexCount - 1 is the highest index the corners may hold; triangles * 3 corner entries are
// read.
void SweepArrays::draw(const VELMORA_ORBISANE::Vector* positions, const float* rgba, int vertexCount,
                       const uint32_t* corners, int triangles) const {
    if (triangles <= 0) return;
    assert(vertexCount > 0 && "triangles need vertices");
    gxVertexArray(xyz(positions));
    gxColorArray(rgba);
    gxDrawTriangles(vertexCount - 1, triangles * 3, corners);
}

void SweepArrays::draw(const StaticArray& positions, const float* rgba, int vertexCount,
                       const StaticArray& corners, int triangles) const {
    if (triangles <= 0) return;
    assert(vertexCount > 0 && "triangles need vertices");
    // Each array goes as source() with buffer(): the client pointer with 0, or null with the
    // uploaded buffer.
    gxVertexArray(static_cast<const float*>(positions.source()), positions.buffer());
    gxColorArray(rgba);
    gxDrawTriangles(vertexCount - 1, triangles * 3, static_cast<const uint32_t*>(corners.source()),
                    corners.buffer());
}

void SweepArrays::drawInOrder(GxEnum mode, const VELMORA_ORBISANE::Vector* positions, const float* rgba,
                              int count) const {
    if (count <= 0) return;
    gxVertexArray(xyz(positions));
    gxColorArray(rgba);
    gxDrawArrays(mode, 0, count);
}

// With every = 50, draws 50, 100 and 150 flush and draw 1 does not, since drawn starts at 1.
void flushEvery(int drawn, int every) {
    assert(every > 0 && "a part holds at least one draw");
    if (drawn % every == 0) gxFlush();
}
