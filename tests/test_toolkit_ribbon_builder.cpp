// The ribbon builder shared by the growing ribbons and the ribbon outlines:
// sweep geometry, the unnormalised smoothed normals, the growth rule and the
// minimum turn rate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolkit/ribbon_builder.h"

using VELMORA_ORBISANE::Vector;

namespace {

Vector midpoint(const std::vector<Vector>& v, int j) { return (v[2 * j] + v[2 * j + 1]) * 0.5f; }

}  // namespace

// A straight, untwisted strip along +z: every triangle normal is the same, so
// what each vertex ends up with shows how many thirds it was given.
TEST(RibbonBuilder, StraightStripGetsThirdsOfItsTriangleNormals) {
    const int points = 5;
    std::vector<Vector> vertices(2 * points), normals(2 * points, Vector(9, 9, 9));
    RibbonPath path;  // theta 0: straight along +z; band along x
    path.position = Vector(1, 2, 3);
    sweepRibbon(path, points, 0.5f, 0.25f, vertices.data(), normals.data());

    EXPECT_FLOAT_EQ(vertices[0].x, 0.75f);
    EXPECT_FLOAT_EQ(vertices[1].x, 1.25f);
    EXPECT_FLOAT_EQ(vertices[0].z, 3.5f) << "the first point lies one step out";
    EXPECT_FLOAT_EQ(vertices[2 * points - 1].z, 3.0f + 0.5f * points);
    for (const Vector& n : normals) EXPECT_EQ(n.length(), 0.0f) << "the sweep leaves normals zero";

    smoothRibbonNormals(vertices.data(), normals.data(), points);
    // End corners touch one or two triangles, inner ones three.
    const float expected[2 * points] = {0.6666f, 0.3333f, 0.9999f, 0.9999f, 0.9999f,
                                        0.9999f, 0.9999f, 0.9999f, 0.3333f, 0.6666f};
    for (int k = 0; k < 2 * points; ++k) {
        EXPECT_NEAR(normals[k].length(), expected[k], 1e-5) << "vertex " << k;
        EXPECT_NEAR(normals[k].y, -normals[k].length(), 1e-6) << "all on one side, vertex " << k;
    }
}

TEST(RibbonBuilder, CurlingPathKeepsStepAndWidth) {
    const int points = 400;
    std::vector<Vector> vertices(2 * points), normals(2 * points);
    RibbonPath path;
    path.theta = 1.0f;
    path.phi = 2.0f;
    path.dTheta = 0.014f;
    path.dPhi = 0.004f;
    path.ddTheta = 0.001f;
    path.ddPhi = -0.0007f;
    path.alpha = 0.3f;
    path.beta = 4.0f;
    path.gamma = 1.0f;
    path.dAlpha = 0.15f;
    path.dBeta = 0.02f;
    path.dGamma = 0.19f;
    sweepRibbon(path, points, 0.04f, 0.015f, vertices.data(), normals.data());
    smoothRibbonNormals(vertices.data(), normals.data(), points);

    EXPECT_NEAR(midpoint(vertices, 0).length(), 0.04f, 1e-6);
    for (int j = 0; j < points; ++j) {
        EXPECT_NEAR((vertices[2 * j] - vertices[2 * j + 1]).length(), 0.03f, 1e-5) << "point " << j;
        if (j > 0) {
            EXPECT_NEAR((midpoint(vertices, j) - midpoint(vertices, j - 1)).length(), 0.04f, 1e-5);
        }
        EXPECT_TRUE(std::isfinite(normals[2 * j].x) && std::isfinite(normals[2 * j + 1].y));
        EXPECT_LE(normals[2 * j].length(), 1.0f);
    }
}

TEST(RibbonBuilder, VisiblePointsFollowTheGrowthRamp) {
    struct Case {
        float p, start, end;
        int count, expected, slack;
    };
    const Case cases[] = {
        {0.0f, -0.1f, 0.3f, 400, 100, 1},   // started before the scene: about a quarter at once
        {1.0f, 0.8f, 1.2f, 400, 200, 1},    // starts late, never completes
        {0.5f, 0.1f, 0.5f, 400, 400, 0},    // complete at its growth end
        {0.9f, 0.1f, 0.5f, 400, 400, 0},
        {0.1f, 0.1f, 0.5f, 400, 0, 0},      // nothing at its growth start
        {0.05f, 0.1f, 0.5f, 400, 0, 0},
        {0.0f, 0.0f, 0.1f, 200, 0, 0},      // the outlines' first wave at p = 0
        {0.05f, 0.0f, 0.1f, 200, 100, 1},
    };
    for (const Case& c : cases) {
        const int n = visibleRibbonPoints(c.p, c.start, c.end, c.count);
        EXPECT_NEAR(n, c.expected, c.slack) << "p " << c.p << " growth " << c.start << ".." << c.end;
        EXPECT_LE(n, c.count);
    }
}

TEST(RibbonBuilder, TurnRateHasAFloorAndKeepsItsSign) {
    const float floor = 0.0023f;
    struct Case {
        float step, expected;
    };
    const Case cases[] = {
        {0.0016f, 0.0023f}, {-0.0016f, -0.0023f}, {0.0001f, 0.0023f}, {-0.00001f, -0.0023f},
        {0.0f, 0.0023f},  // no sign to keep: turns the positive way rather than becoming NaN
        {0.003f, 0.003f}, {-0.05f, -0.05f},
    };
    for (const Case& c : cases) EXPECT_NEAR(atLeastTurnRate(c.step, floor), c.expected, 1e-9) << c.step;
}
