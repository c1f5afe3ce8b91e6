// Easing, pulses, fades, scene progress, sphere points and the show's one
// random generator. Times are in whatever unit the caller uses for all three
// arguments.
#pragma once

#include <cstdint>

#include "engine/orbisane_classes.h"

// 0 at or before start, 1 at or after end, linear between.
float linearRamp(float t, float start, float end);
// 1 - cos(ramp * pi/2): slow start, full slope at the end; below 0.001 snaps to 0.
float cosineEase(float t, float start, float end);
// sin over the open window times gain, clamped to 0..1 (a plateau for gain > 1).
float sinePulse(float t, float start, float end, float gain);

// A scene's progress: (time - start) / (end - start), 0 at its start and 1 at
// its end (time in ms of music, as Base keeps it). A window without length
// has nothing to divide by: there the progress is 0, the scene has just begun.
float sceneProgress(float time, uint32_t start, uint32_t end);

// Strength over a scene's progress p of something that fades in linearly from
// 0 at p = 0 to 1 at p = inEnd, and stays at 1 after; 0 before p = 0.
// The slope is 1 / inEnd worked out in float (10 for 0.1, 6.6666665 for 0.15).
float fadeIn(float p, float inEnd);
// The same, fading out again linearly from 1 at p = outStart to 0 at outEnd,
// and 0 after it. Slope 1 / (outEnd - outStart) in float (9.999998 for 0.9..1).
// An empty window (inEnd 0, or outEnd = outStart) is a step, never a division
// by zero. Needs 0 <= inEnd <= outStart <= outEnd.
float fadeInOut(float p, float inEnd, float outStart, float outEnd);
// (r sin(theta) cos(phi), r sin(theta) sin(phi), r cos(theta)); theta from the z axis.
VELMORA_ORBISANE::Vector sphericalVector(float radius, float theta, float phi);

// The show's generator: state = state * 214013 + 2531011, result bits 16..30.
// Starts at 1 with every show (ShowState); scene constructors seed it with
// fixed numbers. Throws outside a show, as currentShow() does.
void randomSeed(uint32_t seed);
int randomInt();  // 0..32767
float random01();  // (randomInt() % 10000) * 0.0001
// Three random01 draws: the first becomes z, the second y, the third x; each - 0.5.
VELMORA_ORBISANE::Vector randomVector();
