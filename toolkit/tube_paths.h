// Pieces of the paths the tube scenes sweep their tubes along (PathFunction):
// each tube winds round the z axis while it runs along it. Every piece keeps
// the order of its float operations, as the tubes' shapes depend on it.
// No engine, no GL.
#pragma once

#include "engine/orbisane_classes.h"

float cube(float x);  // x * x * x

// (m sin angle, m cos angle, z): m from the z axis, the angle turning from
// +y towards +x.
VELMORA_ORBISANE::Vector polarPoint(float m, float angle, float z);

// A knot both tube scenes wind: (0.5 cos(8 s s) + sin(5 s),
// 0.5 sin(5 s s) + swing cos(8 s), z).
VELMORA_ORBISANE::Vector knotWave(float s, float swing, float z);
