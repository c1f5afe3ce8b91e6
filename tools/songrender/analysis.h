// Measurements of rendered sound (48000 Hz stereo interleaved floats) shared
// by songrender's report and the song's tests: peaks, levels over windows,
// and an onset curve for finding where sounds start.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace songcheck {

constexpr int kRate = 48000;

struct Levels {
    std::vector<double> mono;        // (left + right) / 2
    std::vector<double> prefix;      // running sum of mono squared
    std::vector<double> bright;      // running sum of the pre-emphasised mono squared
    double peak = 0;                 // of either channel
};

inline Levels measure(const float* stereo, size_t frames) {
    Levels l;
    l.mono.resize(frames);
    l.prefix.resize(frames + 1, 0.0);
    l.bright.resize(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double a = stereo[2 * i], b = stereo[2 * i + 1];
        l.peak = std::max(l.peak, std::max(std::fabs(a), std::fabs(b)));
        l.mono[i] = 0.5 * (a + b);
        l.prefix[i + 1] = l.prefix[i] + l.mono[i] * l.mono[i];
        // Pre-emphasis (the usual 0.97 first difference) keeps slow bass
        // cycles, whose energy in a 10 ms window swings with their phase,
        // from posing as onsets.
        const double e = l.mono[i] - 0.97 * (i ? l.mono[i - 1] : 0.0);
        l.bright[i + 1] = l.bright[i] + e * e;
    }
    return l;
}

inline size_t frameAt(const Levels& l, double ms) {
    const double f = std::round(ms * kRate / 1000.0);
    return static_cast<size_t>(std::clamp(f, 0.0, static_cast<double>(l.mono.size())));
}

// Mean square of the mono sound between two times.
inline double energy(const Levels& l, double fromMs, double toMs) {
    const size_t a = frameAt(l, fromMs), b = frameAt(l, toMs);
    return b > a ? (l.prefix[b] - l.prefix[a]) / (b - a) : 0.0;
}

inline double rmsDb(const Levels& l, double fromMs, double toMs) {
    return 10.0 * std::log10(energy(l, fromMs, toMs) + 1e-20);
}

inline double brightEnergy(const Levels& l, double fromMs, double toMs) {
    const size_t a = frameAt(l, fromMs), b = frameAt(l, toMs);
    return b > a ? (l.bright[b] - l.bright[a]) / (b - a) : 0.0;
}

// How strongly a sound starts at `ms`: the rise of pre-emphasised mean square
// from the 10 ms before to the 10 ms after.
inline double onsetStrength(const Levels& l, double ms) {
    return std::max(0.0, brightEnergy(l, ms, ms + 10) - brightEnergy(l, ms - 10, ms));
}

// The time (whole ms) of the strongest onset within `radiusMs` of `ms`.
inline double strongestOnset(const Levels& l, double ms, double radiusMs, double* strength = nullptr) {
    double best = ms, bestValue = -1;
    for (double t = ms - radiusMs; t <= ms + radiusMs; t += 1) {
        const double v = onsetStrength(l, t);
        if (v > bestValue) {
            bestValue = v;
            best = t;
        }
    }
    if (strength) *strength = bestValue;
    return best;
}

// The last moment at which the level over 50 ms windows reaches `db`.
inline double lastAboveDb(const Levels& l, double db) {
    const double total = l.mono.size() * 1000.0 / kRate;
    for (double t = total - 50; t >= 0; t -= 10)
        if (rmsDb(l, t, t + 50) >= db) return t + 50;
    return 0;
}

}  // namespace songcheck
