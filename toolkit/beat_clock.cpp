// BeatClock and SpectrumHistory. Both read the engine only through
// orbGetModulePosition and orbGetSpectrum.
#include "toolkit/beat_clock.h"

#include <cassert>
#include <cstring>

#include "engine/orbisane.h"

BeatClock::BeatClock(float bpm, int offsetMicroseconds) : beatsPerMinute(bpm), offset(offsetMicroseconds) {
    assert(bpm >= 1.0f && bpm <= 6.0e7f && "the beat period is a whole number of microseconds, at least one");
}

float BeatClock::tick() {
    // Beat period in whole microseconds, truncated toward zero: 125 BPM gives 60000000 / 125 =
    // 480000.
    const int period = static_cast<int>(60000000.0f / beatsPerMinute);
    // The music position in ms is scaled to microseconds before the offset is added.
    const int position = offset + orbGetModulePosition() * 1000;
    // Cleared on every tick, so isNewBeat() reports only what the latest tick saw.
    newBeat = false;
    const int phase = position % period;
    // A beat is seen only as the phase wrapping between two ticks.
    if (phase < lastPhase) newBeat = true;
    // lastPhase starts at 0, so the first tick never reports a beat.
    lastPhase = phase;
    // Phase 120000 of a 480000 period gives 0.75; phase 0 gives exactly 1.
    return static_cast<float>(period - phase) / static_cast<float>(period);
}

SpectrumHistory::SpectrumHistory(int len) : length(len), history(new float[len]()) {
    assert(len >= 1 && "a history averages at least one value");
}

SpectrumHistory::~SpectrumHistory() { delete[] history; }

float SpectrumHistory::sample() {
    std::memset(spectrum, 0, sizeof(spectrum));
    orbGetSpectrum(spectrum, 512);
    float energy = 0.0f;
    for (int i = 0; i < 512; ++i) energy += spectrum[i];
    // Shifts every slot one toward the front, dropping the oldest sum, so the newest can go in the
    // last slot.
    for (int i = 0; i + 1 < length; ++i) history[i] = history[i + 1];
    history[length - 1] = energy;
    const float weight = 1.0f / static_cast<float>(length);
    float sum = 0.0f;
    // Each sum is weighted by 1 / length instead of the total being divided once; with length 4
    // each counts 0.25.
    for (int i = 0; i < length; ++i) sum += weight * history[i];
    return sum;
}
