// Hand-placed hit envelopes; see envelope.h.
#include "toolkit/envelope.h"

#include <cmath>
#include <cstdint>

double Envelope::value(int position) const {
    if (position < start || position >= end) return 0.0;
    // 64-bit differences: the show's positions are small, but an envelope placed
    // near the int limits must not overflow into a negative span.
    const double d = double(int64_t(position) - start) / double(int64_t(end) - start);
    const double rest = 1.0 - d;
    switch (curveType) {
    case 2: return std::cos(d * 1.55);
    case 3: return rest * rest;
    case 4: return rest * rest * rest;
    case 5: return (rest * rest) * (rest * rest);
    case 6: return (rest * rest) * (rest * rest) * rest;
    default: return rest;
    }
}

void EnvelopeTrack::add(int start, int end, int curveType) {
    list.push_back(Envelope{curveType, start, end});
}

float EnvelopeTrack::level(int position) {
    float sum = 0.0f;
    int latest = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const double v = list[i].value(position);
        if (v > 0.01) latest = int(i);
        sum = float(sum + v);
    }
    if (!list.empty() && sum > 1.0f) sum = 1.0f;
    newTrigger = false;
    if (latest != -1 && latest != lastTrigger) {
        newTrigger = true;
        lastTrigger = latest;
    }
    return sum;
}
