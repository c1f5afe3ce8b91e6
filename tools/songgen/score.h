// The score: notes placed on an absolute tick timeline, turned into XM
// patterns. Time runs at 120 beats per minute with 16th-note rows of 12 ticks
// (tempo 240, speed 12), so a tick is 2500/240 ms and any moment of the song
// can be hit to within half a tick (about 5 ms) with the note-delay effect.
#pragma once

#include <string>
#include <vector>

#include "xm.h"

namespace score {

constexpr int kTicksPerRow = 12;
constexpr int kRowsPerBar = 16;
constexpr long kTicksPerBar = kTicksPerRow * kRowsPerBar;  // 2000 ms
constexpr int kBpmField = 240;                              // the module's tempo value

long msToTick(double ms);
double tickToMs(long tick);
inline long bar(double b) { return static_cast<long>(b * kTicksPerBar); }
inline long step(double s) { return static_cast<long>(s * kTicksPerRow); }

// "c4" is MIDI 60; sharps "#", flats "b" ("bb3", "f#5"). Throws on bad text.
int parseNote(const std::string& text);

struct Event {
    long tick;
    int channel;
    int note;        // MIDI number, or kOff
    int instrument;  // 1-based
    int volume;      // 0..64
    bool pinned;     // hits: never moved or thinned
};
constexpr int kOff = -1;

class Score {
public:
    explicit Score(int channels) : channels_(channels) {}

    int addInstrument(xm::Instrument ins);  // returns its 1-based number
    // The mixer: every later note volume in the channel is scaled by `gain`.
    void setChannelGain(int channel, double gain);
    int channels() const { return channels_; }

    void note(int channel, long tick, int midi, int instrument, int volume, bool pinned = false);
    void off(int channel, long tick);

    // Lays a 16-step bar pattern: '1'..'9' are levels (9 = `volume`), '.' is
    // rest. Odd steps are pushed back by `swing` ticks.
    void drums(int channel, long barTick, const std::string& pattern, int instrument, int midi,
               int volume, int swing = 0);
    // Plays space-separated tokens "note:steps" or "r:steps" ("d5:2 r:1");
    // a note followed by a rest is released. Returns the tick after the last.
    long melody(int channel, long tick, const std::string& tokens, int instrument, int volume,
                int transpose = 0);

    // Clears room around a hit: note starts in `channels` lying within
    // `radiusTicks` of `tick` (but not at it) are dropped, except pinned ones.
    void clearAround(long tick, long radiusTicks, const std::vector<int>& channels);
    // Moves note starts in `channels` lying within `before` ticks ahead of or
    // `after` ticks behind `tick` onto it (the latest one wins in each
    // channel) and drops their releases in between: the band plays the change
    // together with the hit.
    void anticipate(long tick, long before, long after, const std::vector<int>& channels);

    // Builds the module: patterns of the given row counts, played in order.
    // Throws std::runtime_error on two notes in one channel row, or events
    // outside the patterns.
    xm::Module build(const std::string& name, const std::vector<int>& patternRows) const;

private:
    int channels_;
    std::vector<xm::Instrument> instruments_;
    std::vector<Event> events_;
    std::vector<double> gains_ = std::vector<double>(32, 1.0);
};

}  // namespace score
