// Orbisane math and curve classes: Vector, Matrix, Spline, CubicBezierCurve.
#include "engine/orbisane_classes.h"

#include <cmath>

namespace VELMORA_ORBISANE {

// Each component is one row of m dotted with (x, y, z), so v * m gives M v in the m[row][column]
// layout, not the row-vector product.
Vector Vector::operator*(const Matrix& r) const {
    return Vector(r.m[0][0] * x + r.m[0][1] * y + r.m[0][2] * z,
                  r.m[1][0] * x + r.m[1][1] * y + r.m[1][2] * z,
                  r.m[2][0] * x + r.m[2][1] * y + r.m[2][2] * z);
}

float Vector::length() const { return std::sqrt(x * x + y * y + z * z); }

// Scales in place, so the vector itself changes, then returns a copy; a zero length skips the
// division and leaves the vector as it was.
Vector Vector::normalize() {
    const float len = length();
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return *this;
}

Matrix::Matrix() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// Fills all nine entries, overwriting what was there, and returns a copy. Example: ax = ay = 0, az
// = pi/2 gives m[0][1] = -1 and m[1][0] = 1, which turns (1, 0, 0) into (0, 1, 0).
Matrix Matrix::makeRotation(float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    // Rz * Ry * Rx
    m[0][0] = cz * cy;
    m[0][1] = cz * sy * sx - sz * cx;
    m[0][2] = cz * sy * cx + sz * sx;
    m[1][0] = sz * cy;
    m[1][1] = sz * sy * sx + cz * cx;
    m[1][2] = sz * sy * cx - cz * sx;
    m[2][0] = -sy;
    m[2][1] = cy * sx;
    m[2][2] = cy * cx;
    return *this;
}

Spline::Spline() = default;
Spline::~Spline() = default;

void Spline::addpoint(const Vector& v) { keys.push_back(v); }

Vector Spline::getValue(float t) const {
    const int n = static_cast<int>(keys.size());
    if (n == 0) return Vector();
    // The negated test also sends a NaN t to the first key.
    if (n == 1 || !(t > 0.0f)) return keys[0];
    if (t >= 1.0f) return keys[n - 1];
    // Example: n = 4, t = 0.5 gives f = 1.5, so i = 1 and u = 0.5, halfway between keys 1 and 2.
    const float f = t * static_cast<float>(n - 1);
    int i = static_cast<int>(f);
    // If rounding makes f land exactly on n - 1 for a t just below 1, this keeps i + 1 a valid
    // key.
    if (i > n - 2) i = n - 2;
    const float u = f - static_cast<float>(i);
    // Catmull-Rom through keys i and i+1, with the end keys repeated as tangents.
    const Vector& p0 = keys[i > 0 ? i - 1 : 0];
    const Vector& p1 = keys[i];
    const Vector& p2 = keys[i + 1];
    const Vector& p3 = keys[i + 2 < n ? i + 2 : n - 1];
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 this gives p1 and at u = 1 it gives p2, so neighbouring segments meet at each key.
    return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
           0.5f;
}

CubicBezierCurve::CubicBezierCurve() = default;
CubicBezierCurve::~CubicBezierCurve() = default;

void CubicBezierCurve::set(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3) {
    p[0] = p0;
    p[1] = p1;
    p[2] = p2;
    p[3] = p3;
}

// Bernstein form. t is not clamped, so a t outside 0..1 follows the same cubic beyond p[0] or
// p[3].
Vector CubicBezierCurve::getValue(float t) const {
    const float s = 1.0f - t;
    return p[0] * (s * s * s) + p[1] * (3.0f * s * s * t) + p[2] * (3.0f * s * t * t) + p[3] * (t * t * t);
}

}  // namespace VELMORA_ORBISANE
