// Score timeline and its conversion into XM patterns.
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace score {

// Ticks per ms are 240/2500, so 1000 ms rounds to 96 ticks and a 16-row bar of 192 ticks lasts
// 2000 ms.
long msToTick(double ms) { return std::lround(ms * kBpmField / 2500.0); }
double tickToMs(long tick) { return tick * 2500.0 / kBpmField; }

// The pitch is (octave + 1) * 12 + semitone: "f#5" is 6 * 12 + 6 = 78, "bb3" is 4 * 12 + 10 = 58,
// and "c-1" gives 0.
int parseNote(const std::string& text) {
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (text.size() < 2) throw std::runtime_error("bad note '" + text + "'");
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter < 'a' || letter > 'g') throw std::runtime_error("bad note '" + text + "'");
    int semis = kSemis[letter - 'a'];
    // Any run of '#' and 'b' after the letter counts one semitone each, so the second 'b' of "bb3"
    // is a flat.
    size_t i = 1;
    while (i < text.size() && (text[i] == '#' || text[i] == 'b')) semis += text[i++] == '#' ? 1 : -1;
    if (i >= text.size()) throw std::runtime_error("note '" + text + "' lacks its octave");
    int octave = 0;
    try {
        size_t used = 0;
        octave = std::stoi(text.substr(i), &used);
        // The octave must use up the rest of the text, so "c4x" is refused; this and stoi's own
        // exceptions become one runtime_error naming the note.
        if (i + used != text.size()) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        throw std::runtime_error("bad octave in note '" + text + "'");
    }
    return (octave + 1) * 12 + semis;
}

int Score::addInstrument(xm::Instrument ins) {
    instruments_.push_back(std::move(ins));
    // Returns the count after the push, so the first instrument added is number 1.
    return static_cast<int>(instruments_.size());
}

void Score::setChannelGain(int channel, double gain) {
    // The negated test also refuses NaN.
    if (channel < 0 || channel >= channels_ || !(gain >= 0)) throw std::runtime_error("bad channel gain");
    gains_[channel] = gain;
}

void Score::note(int channel, long tick, int midi, int instrument, int volume, bool pinned) {
    if (channel < 0 || channel >= channels_) throw std::runtime_error("note on a missing channel");
    // The gain applies before clamping: volume 50 at gain 1.5 becomes 75 and is stored as 64.
    volume = static_cast<int>(std::lround(volume * gains_[channel]));
    if (tick < 0) throw std::runtime_error("note before the start of the song");
    // MIDI 12 to 107 become XM notes 1 to 96 in build.
    if (midi != kOff && (midi < 12 || midi > 107)) throw std::runtime_error("note outside the playable range");
    events_.push_back({tick, channel, midi, instrument, std::clamp(volume, 0, 64), pinned});
}

// Releases sit on row starts: players treat a delayed key-off inconsistently.
void Score::off(int channel, long tick) { note(channel, tick - tick % kTicksPerRow, kOff, 0, 0); }

// Each step is one row of 12 ticks and a digit scales `volume` by digit / 9: volume 45 at level 6
// gives 30, and with swing 4 step 3 of a bar at tick 0 lands at 36 + 4 = 40.
void Score::drums(int channel, long barTick, const std::string& pattern, int instrument, int midi,
                  int volume, int swing) {
    if (pattern.size() != 16) throw std::runtime_error("drum pattern '" + pattern + "' is not 16 steps");
    for (int s = 0; s < 16; ++s) {
        const char c = pattern[s];
        if (c == '.') continue;
        if (c < '1' || c > '9') throw std::runtime_error("bad step '" + std::string(1, c) + "' in '" + pattern + "'");
        const long t = barTick + step(s) + ((s & 1) ? swing : 0);
        note(channel, t, midi, instrument, static_cast<int>(std::lround(volume * (c - '0') / 9.0)));
    }
}

// Notes and rests both advance by steps * 12 ticks, truncated, so "d5:1.5" lasts 18 ticks; a note
// followed directly by another gets no release, since build lets a new start end the old one.
long Score::melody(int channel, long tick, const std::string& tokens, int instrument, int volume,
                   int transpose) {
    std::istringstream in(tokens);
    std::string tok;
    bool sounding = false;
    while (in >> tok) {
        const size_t colon = tok.find(':');
        if (colon == std::string::npos) throw std::runtime_error("melody token '" + tok + "' lacks ':steps'");
        double steps = 0;
        try {
            steps = std::stod(tok.substr(colon + 1));
        } catch (const std::exception&) {
            throw std::runtime_error("bad length in melody token '" + tok + "'");
        }
        if (steps <= 0) throw std::runtime_error("melody token '" + tok + "' has no length");
        const std::string name = tok.substr(0, colon);
        if (name == "r") {
            // Only the first rest after a sounding note emits a release; later rests just pass
            // time.
            if (sounding) off(channel, tick);
            sounding = false;
        } else {
            note(channel, tick, parseNote(name) + transpose, instrument, volume);
            sounding = true;
        }
        tick += step(steps);
    }
    if (sounding) off(channel, tick);
    return tick;
}

// An event survives when pinned, a release, exactly at `tick` or on an unlisted channel; with tick
// 960 and radius 6, starts from 954 to 966 other than 960 go.
void Score::clearAround(long tick, long radiusTicks, const std::vector<int>& channels) {
    events_.erase(std::remove_if(events_.begin(), events_.end(), [&](const Event& e) {
                      return !e.pinned && e.note != kOff && e.tick != tick &&
                             std::labs(e.tick - tick) <= radiusTicks &&
                             std::find(channels.begin(), channels.end(), e.channel) != channels.end();
                  }),
                  events_.end());
}

// With tick 960, before 12 and after 6 the window is 948..966 inclusive; if channel 3 has starts
// at 950 and 955 and a release at 952, the start at 955 moves to 960 and the other two are
// dropped.
void Score::anticipate(long tick, long before, long after, const std::vector<int>& channels) {
    auto inWindow = [&](const Event& e) {
        return !e.pinned && e.tick >= tick - before && e.tick <= tick + after &&
               std::find(channels.begin(), channels.end(), e.channel) != channels.end();
    };
    // The latest start in the window, per channel, is the one that moves.
    std::vector<long> latest(channels_, -1);
    for (const Event& e : events_)
        if (inWindow(e) && e.note != kOff) latest[e.channel] = std::max(latest[e.channel], e.tick);
    std::vector<Event> kept;
    for (const Event& e : events_) {
        // Channels with no start in the window keep everything, releases included.
        if (!inWindow(e) || latest[e.channel] < 0) {
            kept.push_back(e);
            continue;
        }
        if (e.note == kOff) continue;  // a release inside the window would cut the moved start
        if (e.tick != latest[e.channel]) continue;
        Event moved = e;
        moved.tick = tick;
        kept.push_back(moved);
    }
    events_ = std::move(kept);
}

xm::Module Score::build(const std::string& name, const std::vector<int>& patternRows) const {
    xm::Module m;
    m.name = name;
    m.channels = channels_;
    m.speed = kTicksPerRow;
    m.bpm = kBpmField;
    m.instruments = instruments_;
    // Song row at which each pattern begins: row counts {64, 32, 64} give {0, 64, 96} and 160 rows
    // in all.
    std::vector<long> firstRow;
    long rows = 0;
    for (int r : patternRows) {
        xm::Pattern p;
        p.rows = r;
        p.cells.resize(static_cast<size_t>(r) * channels_);
        firstRow.push_back(rows);
        rows += r;
        m.order.push_back(static_cast<uint8_t>(m.patterns.size()));
        m.patterns.push_back(std::move(p));
    }
    // Note starts first so that a release sharing a row with a start yields.
    std::vector<Event> sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        if ((a.note == kOff) != (b.note == kOff)) return a.note != kOff;
        return a.tick < b.tick;
    });
    for (const Event& e : sorted) {
        // Tick 40 is row 3 with a delay of 4; the delay stays below the 12 ticks of a row.
        const long row = e.tick / kTicksPerRow;
        const int delay = static_cast<int>(e.tick % kTicksPerRow);
        if (row >= rows) {
            std::ostringstream msg;
            msg << "event at " << tickToMs(e.tick) << " ms lies past the end of the song";
            throw std::runtime_error(msg.str());
        }
        // upper_bound finds the first pattern starting after the row, so the one before it holds
        // the row: row 100 with {0, 64, 96} is pattern 2, local row 4.
        const size_t pi = std::upper_bound(firstRow.begin(), firstRow.end(), row) - firstRow.begin() - 1;
        xm::Cell& c = m.patterns[pi].cells[static_cast<size_t>(row - firstRow[pi]) * channels_ + e.channel];
        if (e.note == kOff) {
            // Every start is placed before any release, so a start in this row is already in the
            // cell when its release arrives.
            if (c.note) continue;  // the new note ends the old one anyway
            c.note = xm::kKeyOff;
        } else {
            if (c.note && c.note != xm::kKeyOff) {
                std::ostringstream msg;
                msg << "two notes in channel " << e.channel << " at " << tickToMs(row * kTicksPerRow) << " ms";
                throw std::runtime_error(msg.str());
            }
            c.note = static_cast<uint8_t>(e.note - 11);  // MIDI 60 is C-4
            c.instrument = static_cast<uint8_t>(e.instrument);
            // XM volume-column values 0x10 to 0x50 set volume 0 to 64.
            c.volume = static_cast<uint8_t>(0x10 + e.volume);
        }
        if (delay) {
            c.effect = xm::kEffectExtended;
            // EDx delays the note by x ticks within the row, restoring the ticks lost when
            // rounding down to the row.
            c.param = static_cast<uint8_t>(0xD0 | delay);
        } else if (c.effect == xm::kEffectExtended && e.note != kOff) {
            c.effect = 0;  // a start on the row's first tick replaces a delayed release
            c.param = 0;
        }
    }
    return m;
}

}  // namespace score
