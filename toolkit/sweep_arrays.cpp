// Drawing swept meshes from client-side arrays; see sweep_arrays.h.
#include "toolkit/sweep_arrays.h"

#include <GL/gl.h>

#include <cassert>

#include "gl/desktop_gl.h"

// ---------------------------------------------------------------------------
// >>static arrays
// ---------------------------------------------------------------------------

StaticArray::~StaticArray() {
    if (name != 0 && glx.glDeleteBuffersARB) glx.glDeleteBuffersARB(1, &name);
}

StaticArray::StaticArray(StaticArray&& other) noexcept : data(other.data), bytes(other.bytes), name(other.name) {
    other.name = 0;
}

void StaticArray::upload(unsigned int target) {
    if (name != 0 || !glx.glGenBuffersARB) return;
    glx.glGenBuffersARB(1, &name);
    glx.glBindBufferARB(target, name);
    glx.glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    glx.glBindBufferARB(target, 0);
}

// ---------------------------------------------------------------------------
// >>drawing
// ---------------------------------------------------------------------------

SweepArrays::SweepArrays() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

SweepArrays::~SweepArrays() {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SweepArrays::draw(const VELMORA_ORBISANE::Vector* positions, const float* rgba, int vertexCount,
                       const uint32_t* corners, int triangles) const {
    if (triangles <= 0) return;
    assert(vertexCount > 0 && "triangles need vertices");
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glx.glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertexCount - 1), triangles * 3, GL_UNSIGNED_INT,
                            corners);
}

void SweepArrays::draw(const StaticArray& positions, const float* rgba, int vertexCount,
                       const StaticArray& corners, int triangles) const {
    if (triangles <= 0) return;
    assert(vertexCount > 0 && "triangles need vertices");
    // A pointer takes the buffer bound when it is set; the draw takes the
    // element buffer bound when it is issued.
    const bool kept = positions.buffer() != 0 || corners.buffer() != 0;
    if (kept) glx.glBindBufferARB(GL_ARRAY_BUFFER_ARB, positions.buffer());
    glVertexPointer(3, GL_FLOAT, 0, positions.source());
    if (kept) glx.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    if (kept) glx.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, corners.buffer());
    glx.glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertexCount - 1), triangles * 3, GL_UNSIGNED_INT,
                            corners.source());
    if (kept) glx.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void SweepArrays::drawInOrder(unsigned int mode, const VELMORA_ORBISANE::Vector* positions, const float* rgba,
                              int count) const {
    if (count <= 0) return;
    glVertexPointer(3, GL_FLOAT, 0, positions);
    if (rgba == nullptr) {
        glDisableClientState(GL_COLOR_ARRAY);
        glDrawArrays(mode, 0, count);
        glEnableClientState(GL_COLOR_ARRAY);
        return;
    }
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glDrawArrays(mode, 0, count);
}

void flushEvery(int drawn, int every) {
    assert(every > 0 && "a part holds at least one draw");
    if (drawn % every == 0) glFlush();
}
