// Synthesis recipes of the song's instruments. Levels are set by the score;
// each sample is normalised, so these recipes shape only timbre and time.
#include "instruments.h"

#include "synth.h"

namespace song {
namespace {

// Volume envelope points are (tick, level 0..64); a tick is 2500/240 ms, so
// 96 ticks make one second.
xm::Envelope envelope(std::vector<std::pair<uint16_t, uint16_t>> points, int sustain) {
    xm::Envelope e;
    e.points = std::move(points);
    e.sustain = sustain;
    return e;
}

xm::Instrument make(const char* name, const synth::Wave& w, uint8_t panning = 128) {
    xm::Instrument ins;
    ins.name = name;
    ins.sample = synth::toSample(w);
    ins.sample.panning = panning;
    return ins;
}

}  // namespace

Kit addInstruments(score::Score& s) {
    Kit k{};
    synth::Kick kick;
    kick.drive = 2.6;
    k.kick = s.addInstrument(make("kick", synth::kick(kick)));
    k.snare = s.addInstrument(make("snare", synth::snare({})));
    k.clap = s.addInstrument(make("clap", synth::clap({}), 120));
    // Cymbals: decay time, length, share of noise, high-pass corner, pitch of
    // the metallic partials, attack.
    auto metal = [](double decay, double length, double noise, double highpassHz, double scale,
                    double attack, uint32_t seed) {
        synth::Metal m;
        m.decayTau = decay;
        m.length = length;
        m.noise = noise;
        m.highpassHz = highpassHz;
        m.baseScale = scale;
        m.attack = attack;
        m.seed = seed;
        return synth::metal(m);
    };
    k.hat = s.addInstrument(make("hat", metal(0.028, 0.16, 0.55, 7000, 1.0, 0.0005, 3), 150));
    k.openHat = s.addInstrument(make("open hat", metal(0.2, 0.7, 0.5, 6500, 1.0, 0.0005, 4), 150));
    k.shaker = s.addInstrument(make("shaker", synth::shaker({}), 100));
    k.rim = s.addInstrument(make("rim", synth::rim({}), 110));
    k.ride = s.addInstrument(make("ride", metal(0.55, 2.0, 0.35, 3500, 1.9, 0.0005, 6), 160));
    k.crash = s.addInstrument(make("crash", metal(0.9, 3.0, 0.7, 2500, 1.4, 0.0003, 8)));

    {   // Round, warm bass: a sub-heavy saw whose filter closes after the attack.
        synth::Tone t;
        t.rootHz = 65.406;  // C2
        t.attackSeconds = 1.0;
        t.loopSeconds = 1;
        t.slope = 1.0;
        t.fundamental = 1.2;
        t.cutoffStart = 2400;
        t.cutoffEnd = 420;
        t.cutoffTau = 0.09;
        t.resonance = 0.6;
        t.maxHz = 6000;
        t.seed = 11;
        xm::Instrument ins = make("bass", synth::tone(t));
        ins.volume = envelope({{0, 64}, {12, 50}, {40, 40}, {60, 38}}, 3);
        ins.fadeout = 2400;
        k.bass = s.addInstrument(ins);
    }
    {   // Pad: seven detuned saws, soft top, slow breath.
        synth::Tone t;
        t.rootHz = 130.81;  // C3
        t.attackSeconds = 0.5;
        t.loopSeconds = 2;
        t.voices = 7;
        t.detuneCents = 22;
        t.slope = 1.1;
        t.cutoffStart = 1800;
        t.cutoffEnd = 1800;
        t.maxHz = 7000;
        t.seed = 21;
        xm::Instrument ins = make("pad", synth::tone(t));
        ins.volume = envelope({{0, 20}, {6, 52}, {30, 64}, {200, 54}}, 3);
        ins.fadeout = 500;
        ins.vibratoType = 0;
        ins.vibratoSweep = 0;
        ins.vibratoDepth = 2;
        ins.vibratoRate = 6;
        k.pad = s.addInstrument(ins);
    }
    {   // Electric piano: struck harmonics that fade from the top, with a tine.
        synth::Tone t;
        t.rootHz = 261.63;  // C4
        t.attackSeconds = 3.0;
        t.slope = 1.6;
        t.evenGain = 0.8;
        t.cutoffStart = 5000;
        t.cutoffEnd = 1400;
        t.cutoffTau = 0.25;
        t.harmonicDecay = 1.6;
        t.ampAttack = 0.002;
        t.ampDecayTau = 1.1;
        t.ampSustain = 0.0;
        t.inharmonic = {{14.0, 0.18, 0.05}, {7.1, 0.08, 0.12}};
        t.maxHz = 9000;
        t.seed = 31;
        xm::Instrument ins = make("piano", synth::tone(t));
        ins.volume = envelope({{0, 64}, {300, 64}}, 1);
        ins.fadeout = 1800;
        k.piano = s.addInstrument(ins);
    }
    {   // Lead: hollow, square-leaning tone with a little vibrato.
        synth::Tone t;
        t.rootHz = 523.25;  // C5
        t.attackSeconds = 0.3;
        t.loopSeconds = 1;
        t.voices = 2;
        t.detuneCents = 8;
        t.slope = 1.0;
        t.evenGain = 0.35;
        t.cutoffStart = 6000;
        t.cutoffEnd = 3000;
        t.cutoffTau = 0.08;
        t.maxHz = 10000;
        t.seed = 41;
        xm::Instrument ins = make("lead", synth::tone(t));
        ins.volume = envelope({{0, 40}, {3, 64}, {20, 52}, {40, 50}}, 3);
        ins.fadeout = 1400;
        ins.vibratoType = 0;
        ins.vibratoSweep = 40;
        ins.vibratoDepth = 5;
        ins.vibratoRate = 10;
        k.lead = s.addInstrument(ins);
    }
    {   // Pluck for arpeggios: bright attack, quick fall.
        synth::Tone t;
        t.rootHz = 523.25;
        t.attackSeconds = 0.9;
        t.voices = 2;
        t.detuneCents = 10;
        t.slope = 1.0;
        t.cutoffStart = 7000;
        t.cutoffEnd = 700;
        t.cutoffTau = 0.07;
        t.ampDecayTau = 0.22;
        t.ampSustain = 0.0;
        t.maxHz = 11000;
        t.seed = 51;
        k.pluck = s.addInstrument(make("pluck", synth::tone(t)));
    }
    {   // Stab for the accents: a wide, bright brass-like burst.
        synth::Tone t;
        t.rootHz = 261.63;
        t.attackSeconds = 1.2;
        t.voices = 5;
        t.detuneCents = 18;
        t.slope = 0.9;
        t.cutoffStart = 9000;
        t.cutoffEnd = 1200;
        t.cutoffTau = 0.12;
        t.resonance = 0.4;
        t.ampAttack = 0.001;
        t.ampDecayTau = 0.35;
        t.ampSustain = 0.0;
        t.maxHz = 12000;
        t.seed = 61;
        k.stab = s.addInstrument(make("stab", synth::tone(t)));
    }
    k.boom = s.addInstrument(make("boom", synth::boom({})));
    k.riser = s.addInstrument(make("riser", synth::riser({})));
    return k;
}

}  // namespace song
