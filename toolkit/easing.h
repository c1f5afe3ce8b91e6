// Easing, pulses, sphere points and the show's one random generator.
// Times are in whatever unit the caller uses for all three arguments.
#pragma once

#include <cstdint>

#include "engine/orbisane_classes.h"

// 0 at or before start, 1 at or after end, linear between.
float linearRamp(float t, float start, float end);
// 1 - cos(ramp * pi/2): slow start, full slope at the end; below 0.001 snaps to 0.
float cosineEase(float t, float start, float end);
// sin over the open window times gain, clamped to 0..1 (a plateau for gain > 1).
float sinePulse(float t, float start, float end, float gain);
// (r sin(theta) cos(phi), r sin(theta) sin(phi), r cos(theta)); theta from the z axis.
VELMORA_ORBISANE::Vector sphericalVector(float radius, float theta, float phi);

// The process-wide generator: state = state * 214013 + 2531011, result bits 16..30.
// Starts at 1; scene constructors seed it with fixed numbers.
void randomSeed(uint32_t seed);
int randomInt();  // 0..32767
float random01();  // (randomInt() % 10000) * 0.0001
// Three random01 draws: the first becomes z, the second y, the third x; each - 0.5.
VELMORA_ORBISANE::Vector randomVector();
