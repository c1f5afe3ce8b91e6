// Sweep builders: ring placement along a path and the shared triangulation.
#include "toolkit/sweep_mesh.h"

#include <cmath>
#include <limits>

using VELMORA_ORBISANE::Spline;
using VELMORA_ORBISANE::Vector;

namespace {

// Errors a builder can report; thrown as const char*, the show's exception type.
const char* const kErrRingSize = "sweep: ring size must be at least 2";
const char* const kErrRingCount = "sweep: ring count must be at least 1";
const char* const kErrTooLarge = "sweep: mesh too large";
const char* const kErrNoPath = "sweep: no path function";
const char* const kErrBuilt = "sweep: mesh already built";
const char* const kErrStep = "sweep: look-ahead step must be finite and above -1";

constexpr float kFullTurn = 6.283184f;  // a hair short of 2 pi; the seam vertex is copied anyway

void checkArguments(const SweepMesh& mesh, int ringSize, int ringCount) {
    if (ringSize < 2) throw kErrRingSize;
    if (ringCount < 1) throw kErrRingCount;
    if (2LL * ringSize * ringCount > std::numeric_limits<int32_t>::max()) throw kErrTooLarge;
    if (mesh.ringCount != 0 || !mesh.triangles.empty()) throw kErrBuilt;
}

void allocate(SweepMesh& mesh, int ringSize, int ringCount) {
    mesh.ringSize = ringSize;
    mesh.ringCount = ringCount;
    mesh.triangleCount = 2 * ringSize * ringCount;
    mesh.positions.assign(static_cast<size_t>(ringSize) * ringCount, Vector());
    mesh.normals.assign(static_cast<size_t>(ringSize) * ringCount, Vector());
    mesh.triangles.assign(static_cast<size_t>(mesh.triangleCount), SweepTriangle{0, 0, 0, Vector()});
}

// Places ring i around P. The frame comes from the path point and its
// look-ahead Q alone (no frame is carried between rings): S is perpendicular to
// the tangent and to Q's position vector, B completes it. Where the tangent
// lines up with Q, both are zero and the ring collapses onto P.
void placeRing(SweepMesh& mesh, int i, const Vector& p, const Vector& q, float radius,
               const float* sines, const float* cosines) {
    const Vector t = q - p;
    const Vector u = q + q;
    Vector s = t.crossProduct(u);
    Vector b = s.crossProduct(t);
    s.normalize();
    b.normalize();
    const int n = mesh.ringSize;
    Vector* ring = &mesh.positions[static_cast<size_t>(i) * n];
    for (int j = 0; j < n - 1; ++j) ring[j] = p + s * (radius * sines[j]) + b * (radius * cosines[j]);
    // The last vertex closes the ring exactly, so the seam triangles have exactly
    // zero area instead of a rounding-sized sliver with an arbitrary normal.
    ring[n - 1] = ring[0];
}

// Per-ring angle table: the same for every ring, so it is worked out once.
struct RingAngles {
    std::vector<float> sines, cosines;
    explicit RingAngles(int n) : sines(n), cosines(n) {
        for (int j = 0; j < n; ++j) {
            const float theta = (static_cast<float>(j) / static_cast<float>(n - 1)) * kFullTurn;
            sines[j] = std::sin(theta);
            cosines[j] = std::cos(theta);
        }
    }
};

Vector faceNormal(const Vector* positions, int a, int b, int c) {
    const Vector c0 = positions[a];
    Vector n = (positions[b] - c0).crossProduct(positions[c] - c0);
    n.normalize();  // zero stays zero
    return n;
}

// Stitches the rings into triangles and smooths the vertex normals. Each face
// normal is added to its distinct corners as the triangle is made, in triangle
// order, which gives the same sums as searching every triangle for each vertex
// without the vertex-times-triangle cost.
void triangulate(SweepMesh& mesh) {
    const int n = mesh.ringSize;
    const int m = mesh.ringCount;
    const Vector* pos = mesh.positions.data();
    Vector* sums = mesh.normals.data();  // all zero after allocate()
    SweepTriangle* tri = mesh.triangles.data();
    for (int i = 0; i < m; ++i) {
        const int next = i < m - 1 ? i + 1 : i;  // the last ring joins itself: zero area
        for (int j = 0; j < n; ++j) {
            const int k = i * n + j;
            const int jn = (j + 1) % n;
            const int corners[2][3] = {{i * n + j, next * n + jn, next * n + j},
                                       {i * n + j, i * n + jn, next * n + jn}};
            for (int h = 0; h < 2; ++h) {
                const int a = corners[h][0], b = corners[h][1], c = corners[h][2];
                const Vector normal = faceNormal(pos, a, b, c);
                tri[2 * k + h] = SweepTriangle{a, b, c, normal};
                sums[a] += normal;
                if (b != a) sums[b] += normal;
                if (c != a && c != b) sums[c] += normal;
            }
        }
    }
    for (int v = 0; v < n * m; ++v) sums[v].normalize();
}

}  // namespace

void sweepCurve(SweepMesh& mesh, int ringSize, int ringCount, float radius, PathFunction path) {
    checkArguments(mesh, ringSize, ringCount);
    if (path == nullptr) throw kErrNoPath;
    allocate(mesh, ringSize, ringCount);
    const RingAngles angles(ringSize);
    const float lookAhead = 0.01f;
    for (int i = 0; i < ringCount; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(ringCount);
        placeRing(mesh, i, path(t), path(t + lookAhead), radius, angles.sines.data(), angles.cosines.data());
    }
    triangulate(mesh);
}

void sweepSpline(SweepMesh& mesh, int ringSize, int ringCount, float radius, float step,
                 const Spline& spline) {
    checkArguments(mesh, ringSize, ringCount);
    if (!std::isfinite(step) || step <= -1.0f) throw kErrStep;
    allocate(mesh, ringSize, ringCount);
    const RingAngles angles(ringSize);
    // Dividing by 1 + step keeps the look-ahead point inside the spline.
    const float scale = 1.0f + step;
    for (int i = 0; i < ringCount; ++i) {
        const float t = (static_cast<float>(i) / static_cast<float>(ringCount)) / scale;
        placeRing(mesh, i, spline.getValue(t), spline.getValue(t + step), radius, angles.sines.data(),
                  angles.cosines.data());
    }
    triangulate(mesh);
}

void sweepDropFaces(SweepMesh& mesh) {
    std::vector<SweepTriangle>().swap(mesh.triangles);
    std::vector<Vector>().swap(mesh.normals);
}

std::vector<uint32_t> sweepCornerIndices(const SweepMesh& mesh) {
    std::vector<uint32_t> corners;
    corners.reserve(mesh.triangles.size() * 3);
    for (const SweepTriangle& t : mesh.triangles) {
        corners.push_back(static_cast<uint32_t>(t.a));
        corners.push_back(static_cast<uint32_t>(t.b));
        corners.push_back(static_cast<uint32_t>(t.c));
    }
    return corners;
}
