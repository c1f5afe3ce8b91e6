// The song: 120 beats per minute in 4/4, D minor with jazz harmony, fourteen
// sections of eight bars (16 s each) and a closing chord. Sections change
// where the show's scenes change; the accents the pictures flash on are hits
// of the whole band (crash, brass stab and a low boom) placed to the tick.
//
//   bars    time      section
//   0-7     0-16 s    intro: pad, bass and a soft pulse
//   8-15    16-32     the groove starts: broken beat, bass line, piano
//   16-31   32-64     main theme over ii-V-I, plucked arpeggios, then the lead
//   32-39   64-80     bridge: circle of fifths, ride cymbal, second melody
//   40-47   80-96     breakdown: half time, arpeggio echoes, riser
//   48-63   96-128    eighteen accents over the verse and chorus changes
//   64-79   128-160   rain: a piano line over pads, then the beat rebuilds in half time
//   80-95   160-192   four on the floor: the theme an octave up, then with arpeggios
//   96-111  192-224   twenty-seven accents over the bridge and chorus
//   112     224-228   last chord, ringing out by 227 s
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "accent_times.h"
#include "instruments.h"
#include "song.h"

namespace song {
namespace {

using score::bar;
using score::msToTick;
using score::step;

// Channels.
enum : int {
    kKick, kSnare, kHat, kPerc, kBass,
    kPad0, kPad1, kPad2, kPad3,
    kPiano0, kPiano1, kPiano2, kPiano3,
    kLead, kLeadEcho, kArp, kArpEcho,
    kCrash, kStab0, kStab1, kStab2, kBoom, kFx, kRide,
};

struct Chord {
    int bass;                 // MIDI
    std::array<int, 4> voicing;
    int fifth, seventh;       // above the bass
};

const std::map<std::string, Chord>& chords() {
    static const std::map<std::string, Chord> table = {
        {"Dm9", {38, {53, 57, 60, 64}, 7, 10}},
        {"Bbmaj9", {34, {50, 53, 57, 60}, 7, 11}},
        {"Gm9", {43, {53, 57, 58, 62}, 7, 10}},
        {"A7b9", {33, {55, 61, 64, 70}, 7, 10}},
        {"C13", {36, {52, 58, 62, 69}, 7, 10}},
        {"Fmaj9", {41, {52, 57, 60, 67}, 7, 11}},
        {"Am11", {45, {55, 60, 62, 64}, 7, 10}},
        {"Ebmaj9", {39, {50, 55, 58, 65}, 7, 11}},
        {"D7alt", {38, {48, 54, 58, 63}, 12, 10}},
        {"C7", {36, {52, 58, 62, 67}, 7, 10}},
        {"Em7b5", {40, {50, 55, 58, 64}, 6, 10}},
    };
    return table;
}

// Eight bars each.
const std::array<const char*, 8> kVerse = {"Dm9", "Dm9", "Bbmaj9", "Bbmaj9", "Gm9", "Gm9", "A7b9", "A7b9"};
const std::array<const char*, 8> kChorus = {"Gm9", "C13", "Fmaj9", "Dm9", "Gm9", "C13", "Fmaj9", "A7b9"};
const std::array<const char*, 8> kBridge = {"Ebmaj9", "D7alt", "Gm9", "C7", "Fmaj9", "Bbmaj9", "Em7b5", "A7b9"};

// Melodies, one bar a line, in 16th-note steps.
const char* kThemeA =
    "r:2 d5:2 f5:3 a5:1 g5:4 f5:2 d5:2 "
    "e5:3 d5:1 c5:2 a4:2 bb4:6 r:2 "
    "r:2 a4:2 c5:2 e5:2 g5:3 e5:1 f5:4 "
    "e5:6 d5:2 r:4 a4:2 c5:2 "
    "d5:3 f5:3 a5:2 bb5:3 a5:1 g5:2 f5:2 "
    "e5:4 g5:2 e5:2 d5:6 r:2 "
    "r:2 c5:2 e5:2 a5:4 g5:2 e5:2 f5:2 "
    "e5:4 c#5:2 bb4:2 a4:6 r:2";
const char* kThemeB =
    "g5:3 f5:3 d5:2 bb4:4 d5:2 f5:2 "
    "f#5:6 eb5:2 c5:4 r:2 bb4:2 "
    "a4:3 bb4:3 d5:2 f5:6 r:2 "
    "e5:3 g5:3 bb5:2 a5:4 g5:2 e5:2 "
    "f5:6 e5:2 c5:4 a4:2 c5:2 "
    "d5:3 c5:3 a4:2 f5:6 r:2 "
    "g5:3 e5:3 d5:2 bb4:4 r:2 g4:2 "
    "bb4:4 a4:2 c#5:2 e5:6 r:2";
// A quiet piano line for the rain section, over the verse.
const char* kRainLine =
    "a5:6 g5:2 f5:8 "
    "e5:4 d5:4 c5:8 "
    "d5:6 f5:2 a5:8 "
    "bb5:4 a5:4 f5:8 "
    "g5:6 f5:2 d5:8 "
    "c5:4 d5:4 bb4:8 "
    "c#5:6 e5:2 g5:8 "
    "f5:4 e5:4 a4:8";

enum class Beat { None, Pulse, Broken, Half, Four, Bridge };
enum class Bass { Long, Groove, Walk, Half };
enum class Comp { None, Hold, Push, Offbeat };

struct Style {
    Beat beat = Beat::None;
    Bass bass = Bass::Groove;
    Comp comp = Comp::None;
    bool pads = true;
    bool arp = false;
    bool hats = true;
    bool ride = false;
    bool shaker = false;
    int padVolume = 30;
};

class Composer {
public:
    Composer(score::Score& s, const Kit& k) : s_(s), k_(k) {}

    // Harmony: one chord a bar.
    void harmony(int firstBar, const std::array<const char*, 8>& prog) {
        for (int i = 0; i < 8; ++i) chordOfBar_[firstBar + i] = prog[i];
    }
    const Chord& chordAt(int b) const {
        auto it = chordOfBar_.find(b);
        if (it == chordOfBar_.end()) it = std::prev(chordOfBar_.upper_bound(b));
        return chords().at(it->second);
    }
    // The chord a moment belongs to: late in a bar it leans into the next.
    const Chord& chordAtTick(long t) const {
        return chordAt(static_cast<int>((t + step(4)) / score::kTicksPerBar));
    }

    void section(int firstBar, const Style& st) {
        for (int b = firstBar; b < firstBar + 8; ++b) barOf(b, st, b - firstBar);
    }

    void barOf(int b, const Style& st, int inSection) {
        const long t0 = bar(b);
        const Chord& c = chordAt(b);
        const Chord& next = chordAt(b + 1);
        // Drums.
        switch (st.beat) {
            case Beat::None: break;
            case Beat::Pulse:
                s_.drums(kKick, t0, "7...5...7...5...", k_.kick, 60, 52);
                break;
            case Beat::Broken:
                s_.drums(kKick, t0, inSection % 2 ? "9.....7...9..6.." : "9.....7.9.....6.", k_.kick, 60, 60);
                s_.drums(kSnare, t0, "....9..2....9.3.", k_.clap, 60, 46);
                break;
            case Beat::Half:
                s_.drums(kKick, t0, "9.........7.....", k_.kick, 60, 56);
                s_.drums(kSnare, t0, "........9.......", k_.snare, 60, 40);
                s_.drums(kSnare, t0, "...4..4....4..5.", k_.rim, 60, 30, 2);
                break;
            case Beat::Four:
                s_.drums(kKick, t0, "9...9...9...9...", k_.kick, 60, 60);
                s_.drums(kSnare, t0, inSection % 4 == 3 ? "....9.......9.79" : "....9.......9...", k_.clap, 60, 46);
                break;
            case Beat::Bridge:
                s_.drums(kKick, t0, "9.....6...9.....", k_.kick, 60, 50);
                s_.drums(kSnare, t0, "....9..3....9..3", k_.snare, 60, 42);
                break;
        }
        if (st.hats && st.beat != Beat::None) {
            // Every fourth bar an open hat pushes into the next phrase.
            const bool push = inSection % 4 == 3;
            if (st.beat == Beat::Four)
                s_.drums(kHat, t0, push ? "3.7.3.7.3.7.3..3" : "3.7.3.7.3.7.3.73", k_.hat, 60, 34, 2);
            else
                s_.drums(kHat, t0, push ? "5.3.7.3.5.3.7..6" : "5.3.7.3.5.3.7.36", k_.hat, 60, 30, 2);
            if (push) s_.note(kHat, t0 + step(14), 60, k_.openHat, 30);
        }
        if (st.shaker) s_.drums(kPerc, t0, "3535363535353637", k_.shaker, 60, 22, 2);
        if (st.ride) s_.drums(kRide, t0, "7..5..7.7..5..7.", k_.ride, 60, 26, 2);
        // Bass: anticipates the next chord an eighth before the bar.
        bassBar(t0, c, next, st.bass);
        // Pads: a new chord when the harmony moves or the section starts.
        if (st.pads && (inSection == 0 || &chordAt(b - 1) != &c)) {
            for (int v = 0; v < 4; ++v) s_.note(kPad0 + v, t0, c.voicing[v], k_.pad, st.padVolume);
        }
        compBar(t0, c, next, st.comp);
        if (st.arp) arpBar(t0, c);
    }

    void bassBar(long t0, const Chord& c, const Chord& next, Bass style) {
        struct Hit { int step; char degree; int len; int vol; };
        static const std::vector<Hit> kLong = {{0, 'R', 14, 52}, {14, 'N', 2, 48}};
        static const std::vector<Hit> kGroove = {{0, 'R', 3, 60}, {3, 'O', 1, 40}, {6, 'F', 2, 52},
                                                 {10, 'R', 2, 50}, {12, 'S', 2, 46}, {14, 'N', 2, 58}};
        static const std::vector<Hit> kWalk = {{0, 'R', 3, 60}, {4, 'F', 2, 48}, {6, 'O', 2, 44},
                                               {8, 'R', 3, 56}, {11, 'S', 1, 42}, {12, 'F', 2, 48}, {14, 'N', 2, 58}};
        static const std::vector<Hit> kHalf = {{0, 'R', 8, 56}, {10, 'F', 2, 40}, {14, 'N', 2, 50}};
        const std::vector<Hit>& hits = style == Bass::Long ? kLong
                                     : style == Bass::Groove ? kGroove
                                     : style == Bass::Walk ? kWalk : kHalf;
        for (const Hit& h : hits) {
            int midi = c.bass;
            switch (h.degree) {
                case 'O': midi += 12; break;
                case 'F': midi += c.fifth; break;
                case 'S': midi += c.seventh; break;
                case 'N': midi = next.bass; break;
                default: break;
            }
            // The anticipated root carries over the bar line: no second attack.
            if (h.step == 0 && tiedBass_ == midi) {
                s_.off(kBass, t0 + step(h.len));
                continue;
            }
            s_.note(kBass, t0 + step(h.step), midi, k_.bass, h.vol);
            if (h.degree != 'N') s_.off(kBass, t0 + step(h.step + h.len));
        }
        tiedBass_ = hits.back().degree == 'N' ? next.bass : -1;
    }

    void compBar(long t0, const Chord& c, const Chord& next, Comp style) {
        const char* p = nullptr;
        switch (style) {
            case Comp::None: return;
            case Comp::Hold: p = "X..............."; break;
            case Comp::Push: p = "X.-...x.-.X.-.X-"; break;
            case Comp::Offbeat: p = "..x.-.X.-...x.-."; break;
        }
        for (int st = 0; st < 16; ++st) {
            const char ch = p[st];
            if (ch == '.') continue;
            const long t = t0 + step(st);
            for (int v = 0; v < 4; ++v) {
                if (ch == '-') {
                    s_.off(kPiano0 + v, t);
                    continue;
                }
                const Chord& use = st >= 12 ? next : c;
                s_.note(kPiano0 + v, t, use.voicing[v] + 12, k_.piano, ch == 'X' ? 30 : 22);
            }
        }
    }

    void arpBar(long t0, const Chord& c) {
        static const int kOrder[16] = {0, 1, 2, 3, 2, 1, 3, 4, 0, 2, 1, 3, 4, 3, 2, 1};
        for (int st = 0; st < 16; ++st) {
            const int i = kOrder[st];
            const int midi = i < 4 ? c.voicing[i] + 12 : c.voicing[0] + 24;
            const int vol = st % 4 == 0 ? 26 : (st % 2 ? 16 : 21);
            s_.note(kArp, t0 + step(st), midi, k_.pluck, vol);
            // Dotted-eighth echo, softer and panned across.
            if (t0 + step(st + 3) < echoLimit_) s_.note(kArpEcho, t0 + step(st + 3), midi, k_.pluck, vol / 2);
        }
    }

    void lead(int firstBar, const char* tokens, int volume, int transpose = 0) {
        s_.melody(kLead, bar(firstBar), tokens, k_.lead, volume, transpose);
        s_.melody(kLeadEcho, bar(firstBar) + step(3), tokens, k_.lead, volume * 2 / 5, transpose);
    }

    void crash(int b, int vol) { s_.note(kCrash, bar(b), 60, k_.crash, vol); }

    // One accent: the whole band hits together, on the exact tick.
    void accent(double ms) {
        const long t = msToTick(ms);
        const Chord& c = chordAtTick(t);
        s_.note(kCrash, t, 60, k_.crash, 56, true);
        s_.note(kBoom, t, 60, k_.boom, 34, true);
        for (int v = 0; v < 3; ++v) {
            int n = c.voicing[v + 1] + 12;
            if (n > 78) n -= 12;  // keep the brass out of its shrill top
            s_.note(kStab0 + v, t, n, k_.stab, 42, true);
        }
        // The chord change comes with the hit, and nothing else starts close
        // to it, so the hit is the onset the ear (and the pictures) follow.
        s_.anticipate(t, msToTick(120), msToTick(300),
                      {kBass, kPad0, kPad1, kPad2, kPad3, kPiano0, kPiano1, kPiano2, kPiano3});
        std::vector<int> all;
        for (int ch = 0; ch < kChannels; ++ch) all.push_back(ch);
        s_.clearAround(t, msToTick(120), all);
    }

    void setEchoLimit(long t) { echoLimit_ = t; }

private:
    score::Score& s_;
    const Kit& k_;
    std::map<int, const char*> chordOfBar_;
    int tiedBass_ = -1;
    long echoLimit_ = 1L << 40;
};

}  // namespace

const std::vector<double>& accentTimes() {
    static const std::vector<double> times = [] {
        std::vector<double> all;
        for (const auto& accent : accent_times::kTubeBundle) all.push_back(accent[0]);
        for (int hit : accent_times::kCurtainHits) all.push_back(hit);
        return all;
    }();
    return times;
}

std::vector<int> compose(score::Score& s) {
    const Kit k = addInstruments(s);
    Composer c(s, k);

    // The mix: sustained parts carry the loudness, drums stay below the hits.
    const std::pair<int, double> mix[] = {
        {kKick, 0.62}, {kSnare, 0.8}, {kHat, 0.9}, {kBass, 1.6}, {kPad0, 1.9}, {kPad1, 1.9},
        {kPad2, 1.9}, {kPad3, 1.9}, {kPiano0, 1.5}, {kPiano1, 1.5}, {kPiano2, 1.5}, {kPiano3, 1.5},
        {kLead, 1.25}, {kLeadEcho, 1.25}, {kArp, 1.2}, {kArpEcho, 1.2},
        {kCrash, 0.5}, {kBoom, 0.6}, {kStab0, 0.62}, {kStab1, 0.62}, {kStab2, 0.62}};
    // Headroom: the loudest moments (the accents) stay below -1.5 dBFS.
    const double master = 0.80;
    for (int ch = 0; ch < kChannels; ++ch) s.setChannelGain(ch, master);
    for (const auto& [channel, gain] : mix) s.setChannelGain(channel, gain * master);

    // Harmony of the whole song.
    const std::array<const std::array<const char*, 8>*, 14> plan = {
        &kVerse, &kVerse, &kChorus, &kChorus, &kBridge, &kVerse, &kVerse,
        &kChorus, &kVerse, &kBridge, &kChorus, &kChorus, &kBridge, &kChorus};
    for (int i = 0; i < 14; ++i) c.harmony(i * 8, *plan[i]);
    c.harmony(112, {"Dm9", "Dm9", "Dm9", "Dm9", "Dm9", "Dm9", "Dm9", "Dm9"});

    Style intro;
    intro.beat = Beat::Pulse;
    intro.bass = Bass::Long;
    intro.hats = false;
    intro.shaker = true;
    intro.padVolume = 34;
    c.section(0, intro);

    Style groove;
    groove.beat = Beat::Broken;
    groove.bass = Bass::Groove;
    groove.comp = Comp::Push;
    groove.shaker = true;
    c.section(8, groove);
    c.crash(8, 40);

    Style theme = groove;
    theme.arp = true;
    theme.padVolume = 26;
    c.section(16, theme);
    c.crash(16, 40);
    Style themeLead = theme;
    themeLead.comp = Comp::Offbeat;
    themeLead.arp = false;
    c.section(24, themeLead);
    c.lead(24, kThemeA, 40);
    c.crash(24, 36);

    Style bridge;
    bridge.beat = Beat::Bridge;
    bridge.bass = Bass::Walk;
    bridge.comp = Comp::Push;
    bridge.ride = true;
    bridge.hats = false;
    c.section(32, bridge);
    c.lead(32, kThemeB, 40);
    c.crash(32, 36);

    Style breakdown;
    breakdown.beat = Beat::Half;
    breakdown.bass = Bass::Half;
    breakdown.comp = Comp::None;
    breakdown.arp = true;
    breakdown.hats = false;
    breakdown.shaker = true;
    breakdown.padVolume = 34;
    c.section(40, breakdown);
    s.note(kFx, bar(46) + step(2), 60, k.riser, 40);

    Style accents = groove;
    accents.comp = Comp::Hold;
    accents.ride = true;
    c.section(48, accents);
    c.section(56, accents);

    Style rain;
    rain.beat = Beat::None;
    rain.bass = Bass::Long;
    rain.comp = Comp::None;
    rain.shaker = false;
    rain.padVolume = 34;
    c.section(64, rain);
    s.melody(kPiano0, bar(64), kRainLine, k.piano, 34);
    Style rebuild = breakdown;
    rebuild.arp = false;
    rebuild.comp = Comp::Offbeat;
    rebuild.hats = true;
    c.section(72, rebuild);
    c.lead(72, kThemeB, 30, -12);
    s.note(kFx, bar(78) + step(2), 60, k.riser, 40);

    Style full;
    full.beat = Beat::Four;
    full.bass = Bass::Groove;
    full.comp = Comp::Push;
    full.shaker = true;
    full.padVolume = 26;
    c.section(80, full);
    c.lead(80, kThemeA, 42, 12);
    c.crash(80, 50);
    Style full2 = full;
    full2.arp = true;
    full2.comp = Comp::Offbeat;
    c.section(88, full2);
    c.lead(88, kThemeA, 40);
    c.crash(88, 44);
    s.note(kFx, bar(94) + step(2), 60, k.riser, 36);

    Style curtain = bridge;
    curtain.comp = Comp::Hold;
    c.section(96, curtain);
    Style last = full;
    last.comp = Comp::Hold;
    c.section(104, last);

    // The closing chord at 224 s, released so that it has died away by 227 s.
    {
        const Chord& d = chords().at("Dm9");
        const long t = bar(112);
        s.note(kCrash, t, 60, k.crash, 56, true);
        s.note(kBoom, t, 60, k.boom, 60, true);
        s.note(kBass, t, d.bass, k.bass, 60, true);
        for (int v = 0; v < 4; ++v) {
            s.note(kPad0 + v, t, d.voicing[v], k.pad, 34, true);
            s.note(kPiano0 + v, t, d.voicing[v] + 12, k.piano, 30, true);
        }
        for (int v = 0; v < 3; ++v) s.note(kStab0 + v, t, d.voicing[v + 1] + 12, k.stab, 50, true);
        const long release = t + step(5);
        for (int ch : {int(kBass), int(kPad0), int(kPad1), int(kPad2), int(kPad3),
                       int(kPiano0), int(kPiano1), int(kPiano2), int(kPiano3)})
            s.off(ch, release);
    }

    for (double ms : accentTimes()) c.accent(ms);

    std::vector<int> rows(14, 8 * score::kRowsPerBar);
    rows.push_back(2 * score::kRowsPerBar);  // 224..228 s
    return rows;
}

}  // namespace song
