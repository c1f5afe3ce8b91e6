// Instrument synthesis: additive tones, drums, cymbals and effects.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Xorshift with shifts 13, 17 and 5; a zero seed becomes 1 because a zero state would stay zero
// forever.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    double next() {  // -1..1, white
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ & 0xffffff) / 8388607.5 - 1.0;
    }

private:
    uint32_t s_;
};

// One-pole smoother with coefficient 1 - exp(-2π·hz/kRate); hp() is the input minus lp() on the
// same state, so calling both on one object would advance that state twice per frame.
struct OnePole {
    double a, y = 0;
    explicit OnePole(double hz) : a(1.0 - std::exp(-kTwoPi * hz / kRate)) {}
    double lp(double x) { return y += a * (x - y); }
    double hp(double x) { return x - lp(x); }
};

size_t frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

// Gentle end so a one-shot never stops on a click.
void fadeTail(std::vector<float>& d, double seconds = 0.01) {
    // Linear ramp ending at zero: the final frame is scaled by 0 and the one n frames from the end
    // by nearly 1; a wave shorter than the fade is faded over its whole length.
    const size_t n = std::min(d.size(), frames(seconds));
    for (size_t i = 0; i < n; ++i) d[d.size() - 1 - i] *= static_cast<float>(i) / n;
}

}  // namespace

// Scales the wave so its loudest frame reaches peak * 32767, converts it to 16-bit and retunes it;
// an empty or all-zero wave throws.
xm::Sample toSample(const Wave& w, float peak) {
    if (w.data.empty()) throw std::runtime_error("empty wave");
    float maxAbs = 0;
    for (float v : w.data) maxAbs = std::max(maxAbs, std::fabs(v));
    if (!(maxAbs > 0)) throw std::runtime_error("silent wave");
    xm::Sample s;
    s.data.resize(w.data.size());
    const float k = peak * 32767.0f / maxAbs;
    for (size_t i = 0; i < w.data.size(); ++i)
        s.data[i] = static_cast<int16_t>(std::lround(std::clamp(w.data[i] * k, -32767.0f, 32767.0f)));
    s.loopStart = static_cast<uint32_t>(w.loopStart);
    s.loopLength = static_cast<uint32_t>(w.loopLength);
    // XM note C-4 (MIDI 60 here) plays a sample at 8363 Hz with no relative
    // note; find the shift that makes the wave's own pitch land on its note.
    const double hz = w.hz > 0 ? w.hz : 261.6255653;
    // At C-4 a sample plays at 8363 Hz, so the wave sounds at hz * 8363 / kRate; the shift up to
    // 261.63 Hz is 12 times log2 of that ratio, in semitones.
    const double shift = 12.0 * std::log2(261.6255653 * kRate / (8363.0 * hz));
    const int rel = static_cast<int>(std::lround(shift));
    // The remainder goes to finetune in 1/128 semitone: a shift of 3.3 gives relative note 3 and
    // finetune 38, and -0.6 gives -1 and 51.
    const int fine = static_cast<int>(std::lround((shift - rel) * 128.0));
    if (rel < -96 || rel > 95) throw std::runtime_error("wave pitch out of the format's range");
    s.relativeNote = static_cast<int8_t>(rel);
    s.finetune = static_cast<int8_t>(std::clamp(fine, -128, 127));
    return s;
}

// Additive synthesis: one phasor per partial whose gain is evaluated every 32 frames and ramped
// linearly between, filling an attack section followed, when looped, by exactly one loop length.
Wave tone(const Tone& t) {
    if (t.loopSeconds != 0 && t.loopSeconds != 1 && t.loopSeconds != 2)
        throw std::runtime_error("tone loop must last 1 or 2 s");
    Wave w;
    const bool looped = t.loopSeconds > 0;
    // Partials sit on a grid of 1 / loopSeconds Hz so the loop is seamless;
    // the fundamental moves to the grid and toSample() retunes it.
    const double grid = looped ? 1.0 / t.loopSeconds : 0.0;
    // With a 2 s loop the grid is 0.5 Hz, so a root of 110.3 Hz becomes 110.5 Hz; every grid
    // frequency completes whole cycles within the loop.
    const double root = looped ? std::max(grid, std::round(t.rootHz / grid) * grid) : t.rootHz;
    w.hz = root;
    const size_t attack = frames(t.attackSeconds);
    const size_t total = attack + (looped ? frames(t.loopSeconds) : 0);
    w.data.assign(total, 0.0f);
    if (looped) {
        w.loopStart = attack;
        w.loopLength = total - attack;
    }

    struct Osc { std::complex<double> z, step; double hz; int k; double level; double tau; };
    std::vector<Osc> oscs;
    Noise rnd(t.seed);
    for (int v = 0; v < t.voices; ++v) {
        // Voices spread evenly from -1 to 1: three voices sit at -1, 0 and 1, detuned by
        // -detuneCents, 0 and +detuneCents, the outer ones at 0.65 level.
        const double spread = t.voices > 1 ? (2.0 * v / (t.voices - 1) - 1.0) : 0.0;
        const double voiceHz = root * std::pow(2.0, spread * t.detuneCents / 1200.0);
        const double voiceLevel = t.voices > 1 ? (1.0 - 0.35 * std::fabs(spread)) : 1.0;
        for (int k = 1; k * voiceHz < t.maxHz; ++k) {
            double hz = k * voiceHz;
            if (looped) hz = std::max(grid, std::round(hz / grid) * grid);
            // Harmonic k gets 1/k^slope, times evenGain when even, and the fundamental gets an
            // extra `fundamental` share.
            double level = voiceLevel / std::pow(k, t.slope);
            if (k % 2 == 0) level *= t.evenGain;
            if (k == 1) level += t.fundamental * voiceLevel;
            // Start phase from the seeded noise, so one seed always gives the same wave.
            const double phase = (rnd.next() + 1.0) * M_PI;
            // Harmonic decays shorten with k^0.7: with harmonicDecay 1 s the 8th harmonic's tau is
            // about 0.23 s.
            oscs.push_back({std::polar(1.0, phase), std::polar(1.0, kTwoPi * hz / kRate), hz, k, level,
                            t.harmonicDecay > 0 ? t.harmonicDecay / std::pow(k, 0.7) : 0});
        }
    }
    for (const Tone::Partial& p : t.inharmonic) {
        const double hz = root * p.ratio;
        if (hz >= kRate * 0.45) continue;
        oscs.push_back({std::polar(1.0, 0.0), std::polar(1.0, kTwoPi * hz / kRate), hz, 0, p.level, p.tau});
    }

    auto lowpass = [&](double hz, double cutoff) {
        const double r = hz / cutoff;
        // Falls as the fourth power above the cutoff, so at twice the cutoff the gain is 1/√17 ≈
        // 0.24; resonance adds a narrow bump that makes the gain at the cutoff (1 + resonance)/√2.
        double g = 1.0 / std::sqrt(1.0 + r * r * r * r);
        if (t.resonance > 0) g *= 1.0 + t.resonance * std::exp(-(r - 1) * (r - 1) / 0.02);
        return g;
    };
    auto cutoffAt = [&](double sec) {
        if (looped && sec >= t.attackSeconds) return t.cutoffEnd;
        // Decays from cutoffStart toward cutoffEnd with time constant cutoffTau, and sits at
        // cutoffEnd through the loop.
        return t.cutoffEnd + (t.cutoffStart - t.cutoffEnd) * std::exp(-sec / t.cutoffTau);
    };
    auto ampAt = [&](double sec) {
        if (looped && sec >= t.attackSeconds) return t.ampSustain;
        const double a = t.ampAttack > 0 ? std::min(1.0, sec / t.ampAttack) : 1.0;
        const double d = t.ampDecayTau > 0 ? t.ampSustain + (1 - t.ampSustain) * std::exp(-sec / t.ampDecayTau) : 1.0;
        return a * d;
    };
    auto gainOf = [&](const Osc& o, double sec) {
        // Per-partial decays freeze at the loop so the steady part stays steady.
        const double held = looped ? std::min(sec, t.attackSeconds) : sec;
        double g = o.level * lowpass(o.hz, cutoffAt(sec));
        if (o.tau > 0) g *= std::exp(-held / o.tau);
        // Inharmonic partials still take their decay and the amplitude envelope.
        if (o.k == 0) g = o.level * std::exp(-held / o.tau);  // tines are not filtered
        return g * ampAt(sec);
    };

    // Gains are computed at block ends only and interpolated in between, so gainOf runs once per
    // 32 frames per partial.
    const size_t block = 32;
    std::vector<double> g0(oscs.size()), g1(oscs.size());
    for (size_t i = 0; i < oscs.size(); ++i) g0[i] = gainOf(oscs[i], 0.0);
    for (size_t start = 0; start < total; start += block) {
        const size_t end = std::min(total, start + block);
        const double secEnd = static_cast<double>(end) / kRate;
        for (size_t i = 0; i < oscs.size(); ++i) {
            Osc& o = oscs[i];
            // Harmonic decays stop at the loop so the steady part stays steady.
            g1[i] = gainOf(o, secEnd);
            const double dg = (g1[i] - g0[i]) / (end - start);
            double g = g0[i];
            for (size_t n = start; n < end; ++n) {
                w.data[n] += static_cast<float>(o.z.imag() * g);
                o.z *= o.step;
                g += dg;
            }
            // Puts the phasor back on unit length once per block, as rounding in repeated complex
            // multiplication drifts its amplitude.
            o.z /= std::abs(o.z);
            g0[i] = g1[i];
        }
    }
    // A looped tone keeps its end unfaded because the loop repeats it.
    if (!looped) fadeTail(w.data);
    return w;
}

// Pitch falls exponentially from startHz to endHz; phase accumulates frame by frame so the sweep
// never jumps.
Wave kick(const Kick& k) {
    Wave w;
    const size_t n = frames(k.length);
    w.data.resize(n);
    Noise noise(41);
    OnePole clickFilter(3000);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = k.endHz + (k.startHz - k.endHz) * std::exp(-t / k.pitchTau);
        phase += kTwoPi * hz / kRate;
        const double amp = std::exp(-t / k.ampTau) * std::min(1.0, t / 0.0008);
        // High-passed noise from a fixed seed, decaying over 3 ms, so every kick gets the same
        // click.
        const double click = clickFilter.hp(noise.next()) * std::exp(-t / 0.003) * k.click;
        const double x = std::sin(phase) * amp + click;
        // Dividing by tanh(drive) keeps a full-scale input at 1: with drive 2, x = 0.5 gives about
        // 0.79.
        w.data[i] = static_cast<float>(std::tanh(k.drive * x) / std::tanh(k.drive));
    }
    fadeTail(w.data);
    return w;
}

Wave snare(const Snare& s) {
    Wave w;
    const size_t n = frames(s.length);
    w.data.resize(n);
    Noise noise(17);
    OnePole lp(s.brightHz), hp(900);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The body starts 30% sharp and settles within about 10 ms; a second sine at 1.78 times
        // the tone rings beside it.
        p1 += kTwoPi * s.toneHz * (1 + 0.3 * std::exp(-t / 0.01)) / kRate;
        p2 += kTwoPi * s.toneHz * 1.78 / kRate;
        const double body = (std::sin(p1) + 0.5 * std::sin(p2)) * std::exp(-t / s.toneTau);
        // Noise limited to the band between 900 Hz and brightHz.
        const double hiss = hp.hp(lp.lp(noise.next())) * std::exp(-t / s.noiseTau) * s.noiseLevel * 1.6;
        w.data[i] = static_cast<float>((body * 0.7 + hiss) * std::min(1.0, t / 0.0005));
    }
    fadeTail(w.data);
    return w;
}

Wave clap(const Clap& c) {
    Wave w;
    const size_t n = frames(c.length);
    w.data.resize(n);
    Noise noise(c.seed);
    OnePole lp(c.centreHz * 2.2), hp(c.centreHz * 0.6);
    const double bursts[3] = {0.0, 0.011, 0.023};
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = 0;
        // Bursts at 0, 11 and 23 ms each decay over 4.5 ms and the envelope is their maximum; a
        // 0.55-level tail with tailTau from the third burst takes over once it is louder.
        for (double b : bursts)
            if (t >= b) env = std::max(env, std::exp(-(t - b) / 0.0045));
        if (t >= bursts[2]) env = std::max(env, 0.55 * std::exp(-(t - bursts[2]) / c.tailTau));
        w.data[i] = static_cast<float>(hp.hp(lp.lp(noise.next())) * env);
    }
    fadeTail(w.data);
    return w;
}

Wave metal(const Metal& m) {
    // Six detuned square waves (the classic analogue cymbal recipe) plus
    // noise, high-passed twice.
    static const double kHz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    Wave w;
    const size_t n = frames(m.length);
    w.data.resize(n);
    Noise noise(m.seed);
    OnePole hp1(m.highpassHz), hp2(m.highpassHz), lp(15000);
    double ph[6] = {};
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double sq = 0;
        for (int j = 0; j < 6; ++j) {
            // Phases run in cycles, not radians, wrapped to 0..1; each square is +1 in the first
            // half of its cycle.
            ph[j] += kHz[j] * m.baseScale / kRate;
            ph[j] -= std::floor(ph[j]);
            sq += ph[j] < 0.5 ? 1.0 : -1.0;
        }
        // `noise` crossfades from pure squares at 0 to pure noise at 1; dividing by 6 keeps the
        // square sum within ±1.
        const double x = sq / 6.0 * (1 - m.noise) + noise.next() * m.noise;
        const double env = std::exp(-t / m.decayTau) * (m.attack > 0 ? std::min(1.0, t / m.attack) : 1.0);
        // Two high-pass stages in series cut the lows more steeply than one; the 15 kHz lowpass
        // softens the top.
        w.data[i] = static_cast<float>(lp.lp(hp2.hp(hp1.hp(x))) * env);
    }
    fadeTail(w.data, 0.02);
    return w;
}

Wave rim(const Rim& r) {
    Wave w;
    const size_t n = frames(r.length);
    w.data.resize(n);
    Noise noise(23);
    OnePole hp(2000);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Two fixed sines, the second at 0.6 level, plus a 2 ms high-passed noise click, all under
        // one decay of time constant tau.
        const double x = std::sin(kTwoPi * r.hz1 * t) + 0.6 * std::sin(kTwoPi * r.hz2 * t) +
                         hp.hp(noise.next()) * std::exp(-t / 0.002);
        w.data[i] = static_cast<float>(x * std::exp(-t / r.tau));
    }
    fadeTail(w.data);
    return w;
}

Wave shaker(const Shaker& s) {
    Wave w;
    const size_t n = frames(s.length);
    w.data.resize(n);
    Noise noise(s.seed);
    OnePole hp1(s.highpassHz), hp2(s.highpassHz);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Linear rise over `attack`, then exponential decay counted from the attack's end.
        const double env = std::min(1.0, t / s.attack) * std::exp(-std::max(0.0, t - s.attack) / s.tau);
        w.data[i] = static_cast<float>(hp2.hp(hp1.hp(noise.next())) * env);
    }
    fadeTail(w.data);
    return w;
}

Wave riser(const Riser& r) {
    // Noise through a resonant band-pass whose centre climbs, swelling in.
    Wave w;
    const size_t n = frames(r.length);
    w.data.resize(n);
    Noise noise(r.seed);
    double low = 0, band = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        // The centre climbs along u², slowly at first: sweeping 200 to 3200 Hz it is at 400 Hz
        // halfway.
        const double hz = r.startHz * std::pow(r.endHz / r.startHz, u * u);
        // State-variable filter tuning; q is the damping, and its low value of 0.25 gives a sharp
        // resonant band.
        const double f = 2.0 * std::sin(M_PI * hz / kRate);
        const double q = 0.25;
        const double high = noise.next() - low - q * band;
        band += f * high;
        low += f * band;
        // The band output times u³ swells in from silence.
        w.data[i] = static_cast<float>(band * u * u * u);
    }
    fadeTail(w.data, 0.02);
    return w;
}

// A pitch-swept sine like the kick without its click, with a 1 ms fade-in, the same tanh
// saturation and a 50 ms fade-out.
Wave boom(const Boom& b) {
    Wave w;
    const size_t n = frames(b.length);
    w.data.resize(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = b.endHz + (b.startHz - b.endHz) * std::exp(-t / b.pitchTau);
        phase += kTwoPi * hz / kRate;
        const double x = std::sin(phase) * std::exp(-t / b.ampTau) * std::min(1.0, t / 0.001);
        w.data[i] = static_cast<float>(std::tanh(b.drive * x) / std::tanh(b.drive));
    }
    fadeTail(w.data, 0.05);
    return w;
}

}  // namespace synth
