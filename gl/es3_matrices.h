// The OpenGL ES 3 back end's matrix stacks: GL 1.x's model-view and projection
// stacks kept on the CPU, with the arithmetic Mesa and GLU use (column-major
// floats, rotation and look-at in float, perspective in double), so that a
// scene's matrices come out as the desktop's. No GL here: the tests use it bare.
// Depends on: gl/draw.h (the matrix modes).
#pragma once

#include "gl/draw.h"

namespace gx_es3 {

// Column-major, as GL reads it: element (row r, column c) is m[c * 4 + r].
struct Mat4 {
    float m[16];
};

Mat4 identityMatrix();
// a * b, Mesa's order of operations.
Mat4 multiply(const Mat4& a, const Mat4& b);

// One of GL's stacks: depth 32 as the driver gives at least. A push on a full
// stack or a pop of the last matrix is refused (GL's stack overflow and
// underflow leave the matrix as it was) and counted, so tests can see it.
class MatrixStack {
public:
    static constexpr int kDepth = 32;

    MatrixStack() { reset(); }
    void reset();
    const Mat4& top() const { return stack_[depth_]; }
    Mat4& top() { return stack_[depth_]; }
    int depth() const { return depth_ + 1; }
    bool push();
    bool pop();

private:
    Mat4 stack_[kDepth];
    int depth_ = 0;
};

// The two stacks, the current mode, and a change count that the batcher reads
// to tell when queued vertices were made under other matrices.
class Matrices {
public:
    void reset();
    void mode(GxEnum mode);
    GxEnum mode() const { return mode_; }
    const Mat4& modelView() const { return modelView_.top(); }
    const Mat4& projection() const { return projection_.top(); }
    const MatrixStack& stack(GxEnum mode) const { return mode == GX_PROJECTION ? projection_ : modelView_; }
    unsigned int changes() const { return changes_; }
    // Refused pushes and pops since reset.
    int faults() const { return faults_; }

    void loadIdentity();
    void push();
    void pop();
    void multiply(const Mat4& m);
    void translate(float x, float y, float z);
    void rotate(float degrees, float x, float y, float z);
    void scale(float x, float y, float z);
    void ortho(double left, double right, double bottom, double top, double zNear, double zFar);
    void perspective(double fovyDegrees, double aspect, double zNear, double zFar);
    void lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
                double upY, double upZ);

private:
    MatrixStack& current() { return mode_ == GX_PROJECTION ? projection_ : modelView_; }

    MatrixStack modelView_;
    MatrixStack projection_;
    GxEnum mode_ = GX_MODELVIEW;
    unsigned int changes_ = 0;
    int faults_ = 0;
};

}  // namespace gx_es3
