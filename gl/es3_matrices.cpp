// The ES 3 back end's matrix stacks. Every operation is written in the order
// and precision Mesa's matrix code and SGI's GLU use, because the desktop
// pictures come from them: rotate and look-at in float, perspective in double
// then rounded to float, products of floats in Mesa's row-by-row order.
// Depends on: gl/es3_matrices.h, <cmath>.
#include "gl/es3_matrices.h"

#include <cmath>
#include <cstring>

namespace gx_es3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Element (row, column) of a column-major matrix.
inline float& at(Mat4& a, int row, int column) { return a.m[column * 4 + row]; }
inline float at(const Mat4& a, int row, int column) { return a.m[column * 4 + row]; }

// GLU's normalize: a zero vector stays zero (no division by zero).
void normalize(float v[3]) {
    const float r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Mat4 identityMatrix() {
    Mat4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 p;
    for (int i = 0; i < 4; ++i) {
        const float ai0 = at(a, i, 0), ai1 = at(a, i, 1), ai2 = at(a, i, 2), ai3 = at(a, i, 3);
        for (int j = 0; j < 4; ++j)
            at(p, i, j) = ai0 * at(b, 0, j) + ai1 * at(b, 1, j) + ai2 * at(b, 2, j) + ai3 * at(b, 3, j);
    }
    return p;
}

// ---------------------------------------------------------------------------
// >>stack
// ---------------------------------------------------------------------------

void MatrixStack::reset() {
    depth_ = 0;
    stack_[0] = identityMatrix();
}

bool MatrixStack::push() {
    if (depth_ + 1 >= kDepth) return false;
    stack_[depth_ + 1] = stack_[depth_];
    ++depth_;
    return true;
}

bool MatrixStack::pop() {
    if (depth_ == 0) return false;
    --depth_;
    return true;
}

// ---------------------------------------------------------------------------
// >>matrices
// ---------------------------------------------------------------------------

void Matrices::reset() {
    modelView_.reset();
    projection_.reset();
    mode_ = GX_MODELVIEW;
    ++changes_;
    faults_ = 0;
}

void Matrices::mode(GxEnum mode) {
    // Anything but the two modes the show uses is GL's invalid enum: ignored.
    if (mode == GX_MODELVIEW || mode == GX_PROJECTION) mode_ = mode;
}

void Matrices::loadIdentity() {
    current().top() = identityMatrix();
    ++changes_;
}

void Matrices::push() {
    if (!current().push()) ++faults_;
}

void Matrices::pop() {
    if (current().pop())
        ++changes_;
    else
        ++faults_;
}

void Matrices::multiply(const Mat4& m) {
    Mat4& top = current().top();
    top = gx_es3::multiply(top, m);
    ++changes_;
}

void Matrices::translate(float x, float y, float z) {
    float* m = current().top().m;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
    ++changes_;
}

void Matrices::scale(float x, float y, float z) {
    float* m = current().top().m;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
    ++changes_;
}

void Matrices::rotate(float degrees, float x, float y, float z) {
    const float s = static_cast<float>(std::sin(degrees * kPi / 180.0));
    const float c = static_cast<float>(std::cos(degrees * kPi / 180.0));
    Mat4 r = identityMatrix();
    // A rotation about one axis is written out, as Mesa does; the general
    // case normalises the axis, and an axis too short to have a direction
    // leaves the matrix as it was (GL's behaviour, and no division by zero).
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(r, 0, 0) = c;
        at(r, 1, 1) = c;
        at(r, 0, 1) = z < 0.0f ? s : -s;
        at(r, 1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && y != 0.0f && z == 0.0f) {
        at(r, 0, 0) = c;
        at(r, 2, 2) = c;
        at(r, 0, 2) = y < 0.0f ? -s : s;
        at(r, 2, 0) = y < 0.0f ? s : -s;
    } else if (x != 0.0f && y == 0.0f && z == 0.0f) {
        at(r, 1, 1) = c;
        at(r, 2, 2) = c;
        at(r, 1, 2) = x < 0.0f ? s : -s;
        at(r, 2, 1) = x < 0.0f ? -s : s;
    } else {
        const float mag = std::sqrt(x * x + y * y + z * z);
        // Also catches a NaN axis: the comparison below is false for NaN.
        if (!(mag > 1.0e-4f)) return;
        x /= mag;
        y /= mag;
        z /= mag;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float oneC = 1.0f - c;
        at(r, 0, 0) = (oneC * xx) + c;
        at(r, 0, 1) = (oneC * xy) - zs;
        at(r, 0, 2) = (oneC * zx) + ys;
        at(r, 1, 0) = (oneC * xy) + zs;
        at(r, 1, 1) = (oneC * yy) + c;
        at(r, 1, 2) = (oneC * yz) - xs;
        at(r, 2, 0) = (oneC * zx) - ys;
        at(r, 2, 1) = (oneC * yz) + xs;
        at(r, 2, 2) = (oneC * zz) + c;
    }
    multiply(r);
}

void Matrices::ortho(double left, double right, double bottom, double top, double zNear, double zFar) {
    // GL refuses an empty box (invalid value) and keeps the matrix.
    if (left == right || bottom == top || zNear == zFar) return;
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(zNear), f = static_cast<float>(zFar);
    Mat4 m = identityMatrix();
    at(m, 0, 0) = 2.0f / (r - l);
    at(m, 0, 3) = -(r + l) / (r - l);
    at(m, 1, 1) = 2.0f / (t - b);
    at(m, 1, 3) = -(t + b) / (t - b);
    at(m, 2, 2) = -2.0f / (f - n);
    at(m, 2, 3) = -(f + n) / (f - n);
    multiply(m);
}

void Matrices::perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    const double radians = fovyDegrees / 2 * kPi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // GLU returns without a change where the matrix would divide by zero.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    double d[16] = {};
    d[0] = cotangent / aspect;
    d[5] = cotangent;
    d[10] = -(zFar + zNear) / deltaZ;
    d[11] = -1;
    d[14] = -2 * zNear * zFar / deltaZ;
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(d[i]);  // glMultMatrixd's rounding
    multiply(m);
}

void Matrices::lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                      double upX, double upY, double upZ) {
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    normalize(forward);
    cross(forward, up, side);
    normalize(side);
    cross(side, forward, up);
    Mat4 m = identityMatrix();
    for (int i = 0; i < 3; ++i) {
        at(m, 0, i) = side[i];
        at(m, 1, i) = up[i];
        at(m, 2, i) = -forward[i];
    }
    multiply(m);
    translate(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

}  // namespace gx_es3
