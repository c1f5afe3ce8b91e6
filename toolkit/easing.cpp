// Easing functions and the show's random generator, whose state the current
// show keeps.
#include "toolkit/easing.h"

#include <cassert>
#include <cmath>

#include "toolkit/show_state.h"

using VELMORA_ORBISANE::Vector;

float linearRamp(float t, float start, float end) {
    if (t <= start) return 0.0f;
    if (t >= end) return 1.0f;
    // Example: t = 3 in 2..6 gives 0.25. Equal start and end never reach this division, since t is
    // then at or below start or at or above end.
    return (t - start) / (end - start);
}

float cosineEase(float t, float start, float end) {
    if (t <= start) return 0.0f;
    if (t >= end) return 1.0f;
    // The constant is the float 1.5707963 as the show has always used it.
    const float v = 1.0f - std::cos(linearRamp(t, start, end) * 1.5707963f);
    return v < 0.001f ? 0.0f : v;
}

float sinePulse(float t, float start, float end, float gain) {
    // Written as a negated test so that a NaN t also returns 0; the window is open, so t equal to
    // start or end gives 0.
    if (!(t > start && t < end)) return 0.0f;
    float v = std::sin((t - start) / (end - start) * 3.141592f) * gain;
    // Inside the window sin is never negative, so only a negative gain is clamped here; with gain
    // 2 the middle two thirds of the window sit flat at 1.
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
}

float sceneProgress(float time, uint32_t start, uint32_t end) {
    // end - start is unsigned, so an empty or reversed window must stop here, or it would divide
    // by zero or by a wrapped huge value.
    if (end <= start) return 0.0f;
    return (time - static_cast<float>(start)) / static_cast<float>(end - start);
}

float fadeIn(float p, float inEnd) {
    if (p < 0.0f) return 0.0f;
    if (p > inEnd) return 1.0f;
    // Example: inEnd 0.1 and p 0.05 give 0.05 * 10 = 0.5; with inEnd 0, every p from 0 up is full
    // strength.
    return inEnd > 0.0f ? p * (1.0f / inEnd) : 1.0f;
}

float fadeInOut(float p, float inEnd, float outStart, float outEnd) {
    assert(inEnd >= 0.0f && inEnd <= outStart && outStart <= outEnd && "the fade windows run in order");
    // Past the fade-out the result is 0, whatever the fade-in gives.
    if (p > outEnd) return 0.0f;
    const float f = fadeIn(p, inEnd);
    if (!(p >= outStart)) return f;
    // The fade-out's factor first, then the fade-in's, as the scenes always multiplied.
    return outEnd > outStart ? (1.0f - (p - outStart) * (1.0f / (outEnd - outStart))) * f : 0.0f;
}

Vector sphericalVector(float radius, float theta, float phi) {
    return Vector(radius * std::sin(theta) * std::cos(phi),
                  radius * std::sin(theta) * std::sin(phi),
                  radius * std::cos(theta));
}

void randomSeed(uint32_t seed) { currentShow().randomState = seed; }

int randomInt() {
    uint32_t& state = currentShow().randomState;
    // Unsigned arithmetic wraps modulo 2^32; from state 1 the next state is 2745024, and 2745024
    // >> 16 gives 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

// The result runs from 0 to 0.9999 in steps of 0.0001.
float random01() { return static_cast<float>(randomInt() % 10000) * 0.0001f; }

Vector randomVector() {
    // The draws go into named locals so that they happen in a fixed order; the constructor
    // arguments alone would leave the order unspecified.
    const float first = random01();
    const float second = random01();
    const float third = random01();
    return Vector(third - 0.5f, second - 0.5f, first - 0.5f);
}
