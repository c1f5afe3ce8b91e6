// Pieces of the tube paths; see tube_paths.h.
#include "toolkit/tube_paths.h"

#include <cmath>

using VELMORA_ORBISANE::Vector;

float cube(float x) { return x * x * x; }

// Angle 0 gives (0, m, z) and angle pi / 2 gives (m, 0, z), up to rounding.
Vector polarPoint(float m, float angle, float z) { return Vector(m * std::sin(angle), m * std::cos(angle), z); }

// At s = 0 the point is (0.5, swing, z).
Vector knotWave(float s, float swing, float z) {
    return Vector(0.5f * std::cos(8.0f * s * s) + std::sin(5.0f * s),
                  0.5f * std::sin(5.0f * s * s) + swing * std::cos(8.0f * s), z);
}
