// Ribbons swept along curling random paths: two edge lines a fixed width apart,
// the band between them turning as it goes, with smoothed vertex normals.
// Built once at start-up by the growing ribbons and the ribbon outlines; the
// scenes draw their own random values and hand them over in a RibbonPath.
#pragma once

#include "engine/orbisane_classes.h"

// Where a ribbon starts and how its path and band turn from point to point.
// Angles in radians; theta is measured from the z axis (see sphericalVector).
struct RibbonPath {
    float theta = 0, phi = 0;          // direction of travel
    float dTheta = 0, dPhi = 0;        // change of direction per point
    float ddTheta = 0, ddPhi = 0;      // change of those steps per point
    float alpha = 0, beta = 0, gamma = 0;     // band orientation (makeRotation angles)
    float dAlpha = 0, dBeta = 0, dGamma = 0;  // their change per point
    VELMORA_ORBISANE::Vector position;  // one step before the first point
};

// Sweeps `pointCount` points, each `stepLength` from the last, and writes the
// two edges `halfWidth` either side of the path along the band's rotated x axis:
// vertices[2j] the left edge, vertices[2j+1] the right. Normals come out zero;
// smoothRibbonNormals fills them. Both arrays hold 2 * pointCount entries.
void sweepRibbon(RibbonPath path, int pointCount, float stepLength, float halfWidth,
                 VELMORA_ORBISANE::Vector* vertices, VELMORA_ORBISANE::Vector* normals);

// Adds a third of each quad's two triangle normals to the corners they touch.
// The sums are left unnormalised on purpose: their length is part of the shading
// (a vertex shared by fewer triangles comes out darker).
void smoothRibbonNormals(const VELMORA_ORBISANE::Vector* vertices, VELMORA_ORBISANE::Vector* normals,
                         int pointCount);

// A turn step of at least `minimum` in size, keeping the sign of `step`.
// A step of exactly zero has no sign to keep and turns the positive way, so a
// ribbon never gets a non-finite direction.
float atLeastTurnRate(float step, float minimum);

// How many of a ribbon's points are shown at progress p: the ramp from growth
// start to growth end times the point count, truncated toward zero.
int visibleRibbonPoints(float p, float growthStart, float growthEnd, int pointCount);
