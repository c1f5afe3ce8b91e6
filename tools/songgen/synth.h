// Instrument synthesis for the song: every sample of the module is computed
// here from a handful of parameters (no recorded sound is used).
// Samples are mono floats at kRate; toSample() tunes and packs them for XM.
#pragma once

#include <cstdint>
#include <vector>

#include "xm.h"

namespace synth {

constexpr int kRate = 44100;

struct Wave {
    std::vector<float> data;
    double hz = 0;              // fundamental as synthesised; 0 for unpitched
    size_t loopStart = 0, loopLength = 0;
};

// Normalises to `peak` of full scale and sets relative note and finetune so
// that the note named by MIDI number m sounds at its pitch (unpitched waves
// play at their own speed on middle C, MIDI 60).
xm::Sample toSample(const Wave& w, float peak = 0.97f);

// A pitched tone summed from sine partials. With loopSeconds > 0 the wave is
// attackSeconds of evolving sound followed by a steady, exactly periodic
// stretch of loopSeconds that the player loops; otherwise a one-shot of
// attackSeconds.
struct Tone {
    double rootHz = 261.6256;
    double attackSeconds = 1.0;
    double loopSeconds = 0;     // 0, 1 or 2
    int voices = 1;
    double detuneCents = 0;     // spread of the outermost voices
    double maxHz = 11000;
    double slope = 1.0;         // harmonic k has amplitude 1 / k^slope
    double evenGain = 1.0;      // < 1 leans towards a square wave
    double fundamental = 0;     // extra level on the first harmonic (sub weight)
    double cutoffStart = 8000, cutoffEnd = 2000, cutoffTau = 0.2;  // lowpass sweep
    double resonance = 0;       // bump at the cutoff
    double ampAttack = 0.003, ampDecayTau = 0, ampSustain = 1.0;   // baked envelope
    double harmonicDecay = 0;   // > 0: harmonic k decays with tau / k^0.7 (struck sounds)
    struct Partial { double ratio, level, tau; };
    std::vector<Partial> inharmonic;  // bell-like extras (tines), decaying
    uint32_t seed = 1;
};
Wave tone(const Tone& t);

struct Kick { double startHz = 150, endHz = 46, pitchTau = 0.04, ampTau = 0.3, length = 0.55, click = 0.25, drive = 1.8; };
Wave kick(const Kick& k);

struct Snare { double toneHz = 185, toneTau = 0.05, noiseTau = 0.14, noiseLevel = 0.9, length = 0.4, brightHz = 6000; };
Wave snare(const Snare& s);

struct Clap { double centreHz = 1200, tailTau = 0.13, length = 0.45; uint32_t seed = 7; };
Wave clap(const Clap& c);

struct Metal { double decayTau = 0.03, length = 0.15, noise = 0.5, highpassHz = 6500, baseScale = 1.0, attack = 0.0005; uint32_t seed = 3; };
Wave metal(const Metal& m);  // hats, crash and ride

struct Rim { double hz1 = 1700, hz2 = 820, tau = 0.012, length = 0.12; };
Wave rim(const Rim& r);

struct Shaker { double attack = 0.006, tau = 0.045, length = 0.15, highpassHz = 5000; uint32_t seed = 5; };
Wave shaker(const Shaker& s);

struct Riser { double length = 3.5, startHz = 300, endHz = 7000; uint32_t seed = 9; };
Wave riser(const Riser& r);

struct Boom { double startHz = 90, endHz = 38, pitchTau = 0.09, ampTau = 0.9, length = 2.6, drive = 1.4; };
Wave boom(const Boom& b);

}  // namespace synth
