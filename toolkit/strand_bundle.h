// The bundle of seventy-five thin strands shared by the two strand scenes:
// random-walk tubes coloured from the photograph, which strands are lit in the
// current beat, and the 120 BPM clock that decides when to pick again.
// Uses the sweep builders, the random generator and the engine's textures.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/orbisane_classes.h"
#include "toolkit/beat_clock.h"
#include "toolkit/sweep_mesh.h"

class StrandBundle {
public:
    // Colours come from "texture_11_orig.jpg" (throws if the engine lacks it).
    StrandBundle();
    // The same bundle coloured from a given picture.
    explicit StrandBundle(const VELMORA_ORBISANE::Texture& photo);
    StrandBundle(const StrandBundle&) = delete;
    StrandBundle& operator=(const StrandBundle&) = delete;

    // Lights trunc(27 * progress) + 10 distinct random strands (10 at the
    // start, 37 at the end) and darkens the rest. Progress outside 0..1 is
    // taken at the nearer end, NaN as 0.
    void pickHighlights(float progress);

    BeatClock beatClock{120.0f, 0};  // a beat lasts 500 ms
    int32_t strandCount = 75;
    std::vector<SweepMesh> strands;    // ringSize 4, ringCount 50, sampled colour, phase
    std::vector<uint8_t> highlighted;  // 1 while strand k is lit in this beat
};
