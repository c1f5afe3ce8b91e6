// Swept tube geometry: counts, the triangle layout the scenes draw by, the
// zero-area seams and end, finite values on degenerate paths, and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "toolkit/sweep_mesh.h"

using VELMORA_ORBISANE::Spline;
using VELMORA_ORBISANE::Vector;

namespace {

// A helix of radius 1 that turns 6 radians and rises 5 per unit of t.
Vector helix(float t) { return Vector(std::cos(6.0f * t), std::sin(6.0f * t), 5.0f * t); }
// Its tangent is the z axis everywhere, which is the degenerate case tested below.
Vector straightUpZ(float t) { return Vector(0.0f, 0.0f, 10.0f * t); }

// Holds the largest t the sweep asked for; it is reset before each use.
float g_largestT = -1.0f;
Vector recordingHelix(float t) {
    if (t > g_largestT) g_largestT = t;
    return helix(t);
}

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// Twice the triangle's area. It is zero exactly when the triangle is degenerate.
float area2(const SweepMesh& m, const SweepTriangle& t) {
    return (m.positions[t.b] - m.positions[t.a]).crossProduct(m.positions[t.c] - m.positions[t.a]).length();
}

}  // namespace

// Four vertices per ring and 50 rings give 200 vertices and 2 × 4 × 50 = 400 triangles, counting
// the last segment, which has no further ring.
TEST(SweepMesh, StrandSizedTubeHasTheAgreedLayout) {
    SweepMesh mesh;
    sweepCurve(mesh, 4, 50, 0.05f, helix);
    const int n = 4, m = 50;
    ASSERT_EQ(mesh.positions.size(), 200u);
    ASSERT_EQ(mesh.normals.size(), 200u);
    ASSERT_EQ(mesh.triangleCount, 400);
    ASSERT_EQ(mesh.triangles.size(), 400u);

    int nonZero = 0;
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const SweepTriangle& tri = mesh.triangles[t];
        // Triangles come in blocks of 2n per segment, in ring order.
        const int segment = t / (2 * n);
        // Segment i may only touch rings i and i + 1: drawing a prefix of
        // segments draws a prefix of the tube.
        for (int corner : {tri.a, tri.b, tri.c}) {
            const int ring = corner / n;
            EXPECT_TRUE(ring == segment || ring == segment + 1) << "triangle " << t;
        }
        ASSERT_TRUE(finite(tri.normal));
        // The last two triangles of each block span the seam, where a ring's first and last
        // vertices coincide. The last segment is also empty. That leaves 2 × (4 − 1) × (50 − 1) =
        // 294 triangles with real area.
        const bool seam = (t % (2 * n)) >= 2 * (n - 1);
        const bool lastSegment = segment == m - 1;
        if (seam || lastSegment) {
            EXPECT_EQ(area2(mesh, tri), 0.0f) << "triangle " << t;
            EXPECT_TRUE(isZero(tri.normal)) << "triangle " << t;
        } else {
            EXPECT_GT(area2(mesh, tri), 0.0f);
            EXPECT_NEAR(tri.normal.length(), 1.0f, 1e-5f);
            ++nonZero;
        }
    }
    EXPECT_EQ(nonZero, 2 * 3 * 49);

    for (int i = 0; i < m; ++i) {
        const Vector& first = mesh.positions[i * n];
        const Vector& last = mesh.positions[i * n + n - 1];
        EXPECT_TRUE(first.x == last.x && first.y == last.y && first.z == last.z) << "ring " << i;
    }
    for (const Vector& v : mesh.normals) {
        ASSERT_TRUE(finite(v));
        EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    }
}

// Eight vertices per ring and 200 rings of radius 0.3. Ring i is centred on helix(i/200). Only n -
// 1 vertices are checked because the last one repeats the first. The final ring has no segment
// after it.
TEST(SweepMesh, FacesPointAwayFromThePathAndRingsKeepTheirRadius) {
    SweepMesh mesh;
    sweepCurve(mesh, 8, 200, 0.3f, helix);
    const int n = mesh.ringSize;
    for (int i = 0; i + 1 < mesh.ringCount; ++i) {
        const Vector centre = helix(static_cast<float>(i) / 200.0f);
        for (int j = 0; j < n - 1; ++j)
            EXPECT_NEAR((mesh.positions[i * n + j] - centre).length(), 0.3f, 1e-4f);
        for (int h = 0; h < 2 * (n - 1); ++h) {
            const SweepTriangle& tri = mesh.triangles[2 * n * i + h];
            const Vector mid = (mesh.positions[tri.a] + mesh.positions[tri.b] + mesh.positions[tri.c]) / 3.0f;
            EXPECT_GT(tri.normal.dotProduct(mid - centre), 0.0f) << "ring " << i << " triangle " << h;
        }
    }
}

// The comparison is exact, so the mesh must add the face normals in triangle order and normalise
// only once.
TEST(SweepMesh, VertexNormalsEqualTheSumOverEveryTriangleTouchingTheVertex) {
    // The straightforward rule: for each vertex, add the face normal of every
    // triangle naming it (once, even if named twice), then normalise.
    SweepMesh mesh;
    sweepCurve(mesh, 6, 12, 0.2f, helix);
    for (int v = 0; v < mesh.ringSize * mesh.ringCount; ++v) {
        Vector sum;
        for (const SweepTriangle& t : mesh.triangles)
            if (t.a == v || t.b == v || t.c == v) sum += t.normal;
        sum.normalize();
        EXPECT_EQ(mesh.normals[v].x, sum.x) << "vertex " << v;
        EXPECT_EQ(mesh.normals[v].y, sum.y) << "vertex " << v;
        EXPECT_EQ(mesh.normals[v].z, sum.z) << "vertex " << v;
    }
}

// Along a path parallel to z the rings shrink to points on the axis, and every normal must be zero
// rather than NaN. Ring 25, for example, sits at z = 10 × 25 / 50 = 5.
TEST(SweepMesh, StraightPathAlongZCollapsesWithoutNonFiniteValues) {
    SweepMesh mesh;
    sweepCurve(mesh, 4, 50, 0.05f, straightUpZ);
    for (int i = 0; i < mesh.ringCount; ++i)
        for (int j = 0; j < mesh.ringSize; ++j) {
            const Vector& p = mesh.positions[i * mesh.ringSize + j];
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_FLOAT_EQ(p.z, 10.0f * static_cast<float>(i) / 50.0f);
        }
    for (const Vector& v : mesh.normals) EXPECT_TRUE(isZero(v));
    for (const SweepTriangle& t : mesh.triangles) EXPECT_TRUE(isZero(t.normal));
}

// The last ring is at t = 749/750 and the path is sampled 0.01 past it.
TEST(SweepMesh, CurveIsSampledJustPastItsEnd) {
    g_largestT = -1.0f;
    SweepMesh mesh;
    sweepCurve(mesh, 8, 750, 0.05f, recordingHelix);
    EXPECT_NEAR(g_largestT, 749.0f / 750.0f + 0.01f, 1e-6f);  // 1.008667
}

// The spline's parameter is the ring's fraction divided by 1.01, so ring 49 sits at 0.98 / 1.01 ≈
// 0.9703.
TEST(SweepMesh, SplineRingsSitOnTheSplineAtTheScaledParameter) {
    Spline spline;
    for (int k = 0; k < 20; ++k)
        spline.addpoint(Vector(std::sin(0.7f * k), std::cos(0.5f * k), 0.7f * k));
    SweepMesh mesh;
    sweepSpline(mesh, 4, 50, 0.05f, 0.01f, spline);
    ASSERT_EQ(mesh.triangleCount, 400);
    for (int i = 0; i < 50; ++i) {
        // Three vertices evenly spaced round the ring average to its centre.
        Vector centre;
        for (int j = 0; j < 3; ++j) centre += mesh.positions[i * 4 + j];
        centre = centre / 3.0f;
        const Vector expected = spline.getValue((static_cast<float>(i) / 50.0f) / 1.01f);
        EXPECT_NEAR((centre - expected).length(), 0.0f, 1e-5f) << "ring " << i;
    }
    for (const Vector& v : mesh.normals) ASSERT_TRUE(finite(v));
}

TEST(SweepMesh, RejectsBadArgumentsAndLeavesTheMeshAlone) {
    // Each case gives the ring size, the ring count, the path, and the exact text of the thrown
    // error.
    const std::vector<std::tuple<int, int, PathFunction, const char*>> cases = {
        {1, 50, helix, "sweep: ring size must be at least 2"},
        {4, 0, helix, "sweep: ring count must be at least 1"},
        {4, -3, helix, "sweep: ring count must be at least 1"},
        {4, 50, nullptr, "sweep: no path function"},
        {65536, 65536, helix, "sweep: mesh too large"},
    };
    for (const auto& [n, m, path, message] : cases) {
        SweepMesh mesh;
        try {
            sweepCurve(mesh, n, m, 0.05f, path);
            ADD_FAILURE() << "no error for N=" << n << " M=" << m;
        } catch (const char* error) {
            EXPECT_STREQ(error, message);
        }
        // A rejected sweep leaves a fresh mesh empty.
        EXPECT_EQ(mesh.ringCount, 0);
        EXPECT_TRUE(mesh.positions.empty());
    }

    Spline spline;
    spline.addpoint(Vector(0, 0, 0));
    spline.addpoint(Vector(1, 1, 1));
    SweepMesh mesh;
    // A NaN or negative fifth argument is rejected.
    EXPECT_THROW(sweepSpline(mesh, 4, 50, 0.05f, NAN, spline), const char*);
    EXPECT_THROW(sweepSpline(mesh, 4, 50, 0.05f, -1.0f, spline), const char*);

    // The mesh is already built with 10 rings. The rejected re-sweep to 20 rings must leave both
    // its ring count and its colour as they were.
    sweepCurve(mesh, 4, 10, 0.05f, helix);
    mesh.colour = Vector(1, 2, 3);
    EXPECT_THROW(sweepCurve(mesh, 4, 20, 0.05f, helix), const char*);
    EXPECT_EQ(mesh.ringCount, 10);
    EXPECT_EQ(mesh.colour.y, 2.0f);
}
