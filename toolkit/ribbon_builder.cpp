// Ribbon sweeping, normal smoothing and the growth rule.
#include "toolkit/ribbon_builder.h"

#include <cmath>

#include "toolkit/easing.h"

using VELMORA_ORBISANE::Matrix;
using VELMORA_ORBISANE::Vector;

void sweepRibbon(RibbonPath path, int pointCount, float stepLength, float halfWidth, Vector* vertices,
                 Vector* normals) {
    // Edge offsets along the band's x axis, turned by m at each point.
    const Vector left(-halfWidth, 0.0f, 0.0f);
    const Vector right(halfWidth, 0.0f, 0.0f);
    Matrix m;
    for (int j = 0; j < pointCount; ++j) {
        // Rebuilt from this point's angles before they advance, so point 0 uses the path's
        // starting angles.
        m.makeRotation(path.alpha, path.beta, path.gamma);
        // The step comes first, so the first point already lies one step out.
        path.position = path.position + sphericalVector(stepLength, path.theta, path.phi);
        // Point j fills slot 2j with its left edge and slot 2j+1 with its right edge.
        vertices[2 * j] = path.position + left * m;
        vertices[2 * j + 1] = path.position + right * m;
        // Zeroed here because smoothRibbonNormals adds into them with +=.
        normals[2 * j] = Vector();
        normals[2 * j + 1] = Vector();
        path.alpha += path.dAlpha;
        path.beta += path.dBeta;
        path.gamma += path.dGamma;
        path.theta += path.dTheta;
        path.phi += path.dPhi;
        // The steps change only after use: the direction moves by dTheta after point 0 and by
        // dTheta + ddTheta after point 1.
        path.dTheta += path.ddTheta;
        path.dPhi += path.ddPhi;
    }
}

void smoothRibbonNormals(const Vector* vertices, Vector* normals, int pointCount) {
    const float third = 0.3333f;
    // Each pass covers the quad between points j and j+1; a pointCount below 2 leaves the normals
    // untouched.
    for (int j = 0; j + 1 < pointCount; ++j) {
        const Vector& a0 = vertices[2 * j];
        const Vector& b0 = vertices[2 * j + 1];
        const Vector& a1 = vertices[2 * j + 2];
        const Vector& b1 = vertices[2 * j + 3];
        // normalize() leaves a degenerate triangle's zero normal at zero.
        const Vector nA = (a0 - b0).crossProduct(a0 - b1).normalize();
        const Vector nB = (a0 - b1).crossProduct(a0 - a1).normalize();
        // a0 and b1 take both triangles' normals, b0 only nA and a1 only nB.
        normals[2 * j] += nA * third;
        normals[2 * j] += nB * third;
        normals[2 * j + 1] += nA * third;
        normals[2 * j + 2] += nB * third;
        normals[2 * j + 3] += nB * third;
        normals[2 * j + 3] += nA * third;
    }
}

float atLeastTurnRate(float step, float minimum) {
    const float size = std::fabs(step);
    if (size >= minimum) return step;
    if (size == 0.0f) return minimum;
    // Example with minimum 0.02: a step of -0.005 gives -0.005 * 0.02 / 0.005 = -0.02.
    return step * minimum / size;
}

int visibleRibbonPoints(float p, float growthStart, float growthEnd, int pointCount) {
    // Example: halfway through the growth window with 100 points gives 50; the cast truncates, so
    // a ramp of 0.999 shows 99.
    return static_cast<int>(linearRamp(p, growthStart, growthEnd) * static_cast<float>(pointCount));
}
