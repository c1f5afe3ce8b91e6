// Hand-placed hit envelopes: a scene lists the hits of its stretch of music as
// timed envelopes and polls the summed level once per frame. Positions are the
// music position in ms (orbGetModulePosition).
#pragma once

#include <vector>

struct Envelope {
    // Decay shape: 2 = cos(d * 1.55), 3..6 = (1 - d)^2 .. (1 - d)^5, anything else 1 - d.
    int curveType;
    int start;  // first position at which the envelope sounds
    int end;    // first position at which it is silent again

    // 1 at start, falling toward 0; 0 outside [start, end), so an envelope whose
    // end is not after its start never sounds.
    double value(int position) const;
};

class EnvelopeTrack {
public:
    // Appends one envelope; scenes add theirs in time order so that "latest"
    // means "most recent hit".
    void add(int start, int end, int curveType);
    // The summed value of all envelopes at the position, capped at 1. Also
    // records which envelope is the latest one clearly sounding (above 0.01).
    float level(int position);
    // True when the last level() call found a different latest envelope than
    // before: the onset of a new hit.
    bool isNewTrigger() const { return newTrigger; }

    const std::vector<Envelope>& envelopes() const { return list; }
    int lastTriggerIndex() const { return lastTrigger; }

private:
    std::vector<Envelope> list;
    // Starts at 0, so the onset of the very first envelope raises no trigger.
    int lastTrigger = 0;
    bool newTrigger = false;
};
