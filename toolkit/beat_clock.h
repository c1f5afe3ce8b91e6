// Music-driven helpers polled from draw operations: a beat clock that turns the
// music position into a beat phase, and a short average of spectrum energy.
#pragma once

class BeatClock {
public:
    BeatClock(float beatsPerMinute, int offsetMicroseconds);
    // Advances from the music position; returns the fraction of the current beat
    // still to come (1 exactly at a beat, falling toward 0).
    float tick();
    bool isNewBeat() const { return newBeat; }

private:
    float beatsPerMinute;
    int offset;         // microseconds added to the music position
    int lastPhase = 0;  // microseconds
    bool newBeat = false;
};

class SpectrumHistory {
public:
    explicit SpectrumHistory(int length);
    ~SpectrumHistory();
    SpectrumHistory(const SpectrumHistory&) = delete;
    SpectrumHistory& operator=(const SpectrumHistory&) = delete;
    // Reads 512 spectrum bands, records their sum and returns the mean of the
    // last `length` sums (unwritten slots count as 0).
    float sample();

private:
    int length;
    float* history;  // oldest first
    float spectrum[512];
};
