// Drawing swept meshes from client-side arrays; see sweep_arrays.h.
#include "toolkit/sweep_arrays.h"

#include <GL/gl.h>

#include <cassert>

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
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertexCount - 1), triangles * 3, GL_UNSIGNED_INT,
                        corners);
}

void SweepArrays::drawInOrder(unsigned int mode, const VELMORA_ORBISANE::Vector* positions, const float* rgba,
                              int count) const {
    if (count <= 0) return;
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glDrawArrays(mode, 0, count);
}
