// Swept tubes: a ring of vertices carried along a path, one ring per path
// sample, stitched into a triangle list with face and smoothed vertex normals.
// Built once at start-up, drawn by the scenes through SweepArrays. Uses the
// engine's Vector and Spline; makes no GL calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"

// A path through space: t from 0 to a little past 1 gives a position.
using PathFunction = VELMORA_ORBISANE::Vector (*)(float t);

struct SweepTriangle {
    int32_t a, b, c;                  // indices into positions and normals, in drawing order
    VELMORA_ORBISANE::Vector normal;  // unit face normal; zero for a zero-area triangle
};

// Layout the drawing loops rely on: vertex j of ring i is index i * ringSize + j,
// and triangles 2N*i .. 2N*i + 2N - 1 (N = ringSize) form segment i, which joins
// ring i to ring i + 1. So drawing the first k * 2N triangles shows the tube up
// to ring k. The last segment joins the last ring to itself and has zero area,
// as do the two seam triangles of every segment (the last ring vertex repeats
// the first). Zero-area triangles carry zero normals; nothing is ever NaN.
struct SweepMesh {
    int32_t ringSize = 0;       // N, vertices per ring (N - 1 distinct)
    int32_t ringCount = 0;      // M, rings along the path
    int32_t triangleCount = 0;  // 2 * N * M
    std::vector<VELMORA_ORBISANE::Vector> positions;
    std::vector<VELMORA_ORBISANE::Vector> normals;  // unit, or zero where no face touches
    std::vector<SweepTriangle> triangles;
    VELMORA_ORBISANE::Vector colour;  // the owner's; builders never touch it
    float phase = 0.0f;               // radians; the owner's; builders never touch it

    SweepMesh() = default;
    SweepMesh(const SweepMesh&) = delete;
    SweepMesh& operator=(const SweepMesh&) = delete;
};

// Builds `mesh` along path(t), t = i / M, with the frame taken from path(t + 0.01):
// the path must accept t up to (M - 1) / M + 0.01.
// Throws a const char* when N < 2, M < 1, the mesh would be too large, the path
// is null or the mesh was built before; the mesh is left untouched then.
void sweepCurve(SweepMesh& mesh, int ringSize, int ringCount, float radius, PathFunction path);

// The triangles' corners as one flat list (a, b, c of each triangle, in
// triangle order): the first k * 2N * 3 entries draw the first k segments with
// gxDrawTriangles over vertices 0 .. (k + 1) * N - 1.
std::vector<uint32_t> sweepCornerIndices(const SweepMesh& mesh);

// Builds `mesh` along spline.getValue(t), t = (i / M) / (1 + step), with the
// frame taken `step` further on. The spline is only read during the call.
// Throws like sweepCurve (and for a negative or non-finite step).
void sweepSpline(SweepMesh& mesh, int ringSize, int ringCount, float radius, float step,
                 const VELMORA_ORBISANE::Spline& spline);

// Frees the triangles and the vertex normals (three quarters of a mesh's
// memory) once the owner has taken what it draws from them: a corner list and
// each vertex's lit share. Sizes, positions, colour and phase stay. Such a
// mesh cannot be built again.
void sweepDropFaces(SweepMesh& mesh);
