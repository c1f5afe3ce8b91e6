// The engine's vector, matrix and curve classes on the values the show relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/orbisane_classes.h"

using VELMORA_ORBISANE::CubicBezierCurve;
using VELMORA_ORBISANE::Matrix;
using VELMORA_ORBISANE::Spline;
using VELMORA_ORBISANE::Vector;

namespace {

void expectNear(const Vector& a, const Vector& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(EngineMath, VectorArithmetic) {
    Vector a(1, 2, 3), b(4, -5, 6);
    expectNear(a + b, Vector(5, -3, 9));
    expectNear(a - b, Vector(-3, 7, -3));
    expectNear(a * 2.0f, Vector(2, 4, 6));
    expectNear(b / 2.0f, Vector(2, -2.5f, 3));
    EXPECT_FLOAT_EQ(a.dotProduct(b), 12.0f);
    expectNear(Vector(1, 0, 0).crossProduct(Vector(0, 1, 0)), Vector(0, 0, 1));
    expectNear(a.crossProduct(b), Vector(27, 6, -13));
    EXPECT_FLOAT_EQ(Vector(3, 4, 12).length(), 13.0f);

    // += and *= change the vector and hand back a copy of the result.
    Vector c(1, 1, 1);
    expectNear(c += Vector(1, 2, 3), Vector(2, 3, 4));
    expectNear(c *= 2.0f, Vector(4, 6, 8));
    expectNear(c, Vector(4, 6, 8));
    const Vector d;
    expectNear(d, Vector(0, 0, 0));
}

TEST(EngineMath, NormalizeScalesInPlaceAndKeepsZeroAtZero) {
    Vector v(0, 3, 4);
    const Vector copy = v.normalize();
    expectNear(v, Vector(0, 0.6f, 0.8f));
    expectNear(copy, v);
    Vector zero;
    const Vector n = zero.normalize();
    EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
    expectNear(n, Vector(0, 0, 0));
}

TEST(EngineMath, MakeRotationAppliesXThenYThenZ) {
    const float h = static_cast<float>(M_PI / 2);
    Matrix m;
    expectNear(Vector(1, 2, 3) * m, Vector(1, 2, 3));  // identity after construction
    const struct {
        float ax, ay, az;
        Vector in, out;
    } cases[] = {
        {h, 0, 0, Vector(0, 1, 0), Vector(0, 0, 1)},  // about x: y goes to z
        {0, h, 0, Vector(0, 0, 1), Vector(1, 0, 0)},  // about y: z goes to x
        {0, 0, h, Vector(1, 0, 0), Vector(0, 1, 0)},  // about z: x goes to y
        {h, 0, h, Vector(0, 1, 0), Vector(0, 0, 1)},  // x first lifts y to z; z then leaves it
        {h, h, 0, Vector(0, 1, 0), Vector(1, 0, 0)},  // y to z by x, then z to x by y
    };
    for (const auto& c : cases) {
        const Matrix copy = m.makeRotation(c.ax, c.ay, c.az);
        expectNear(c.in * m, c.out);
        expectNear(c.in * copy, c.out);
    }
    // Any rotation keeps lengths.
    m.makeRotation(0.3f, -1.1f, 2.0f);
    EXPECT_NEAR((Vector(1, -2, 0.5f) * m).length(), Vector(1, -2, 0.5f).length(), 1e-5f);
}

TEST(EngineMath, SplinePassesThroughItsKeysInOrder) {
    Spline s;
    expectNear(s.getValue(0.5f), Vector());  // no keys: the origin, no crash
    const Vector keys[] = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 2, 1), Vector(4, 0, -1), Vector(6, 1, 0)};
    for (const Vector& k : keys) s.addpoint(k);
    EXPECT_EQ(s.getPointCount(), 5);
    for (int i = 0; i < 5; ++i) expectNear(s.getValue(i / 4.0f), keys[i]);
    expectNear(s.getValue(-1.0f), keys[0]);
    expectNear(s.getValue(2.0f), keys[4]);
    // Smooth: no jump where one segment meets the next.
    expectNear(s.getValue(0.25f - 1e-4f), s.getValue(0.25f + 1e-4f), 2e-3f);
}

TEST(EngineMath, BezierMeetsItsEndPointsAndTheCubicFormula) {
    CubicBezierCurve c;
    const Vector p0(0, 0, 0), p1(1, 3, 0), p2(4, 3, 2), p3(5, 0, 1);
    c.set(p0, p1, p2, p3);
    expectNear(c.getValue(0), p0);
    expectNear(c.getValue(1), p3);
    const float t = 0.3f, s = 0.7f;
    expectNear(c.getValue(t), p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
    expectNear(c.getValue(0.5f), Vector(2.5f, 2.25f, 0.875f));
}

}  // namespace
