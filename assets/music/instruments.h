// The song's instruments: numbers as the score uses them.
#pragma once

#include "score.h"

namespace song {

struct Kit {
    int kick, snare, clap, hat, openHat, shaker, rim, ride, crash;
    int bass, pad, piano, lead, pluck, stab, boom, riser;
};

// Synthesises every instrument and adds it to the score.
Kit addInstruments(score::Score& s);

}  // namespace song
