// The clock of a headless run: which music position, engine time and frame
// time each frame shows, on a fixed grid of show time.
#pragma once

#include <cstdint>

#include "app/command_line.h"

// Frames of a headless run that starts showing at `fromMs`. Frame k of a run
// from the start shows music position round(k * 1000 / rate) ms at engine
// time k / rate s. A run from a later position first advances the scenes
// through the grid frames before it (warm-up, no drawing), so the scenes'
// accumulators are those of a run from the start; its first frame is drawn at
// `fromMs` exactly, at the engine time of the grid frame there or, between
// grid frames, at fromMs / 1000 s.
struct FramePlan {
    FrameRate rate;
    int fromMs = 0;
    int64_t warmupFrames = 0;  // grid frames with a position before fromMs
    double startTime = 0;      // engine time of the first shown frame
    double startDelta = 0;     // its frame time

    FramePlan(const FrameRate& rate, int fromMs);

    int positionOf(int64_t k) const { return static_cast<int>(fromMs + rate.frameOffsetMs(k)); }
    double timeOf(int64_t k) const { return startTime + rate.frameTime(k); }
    double deltaOf(int64_t k) const { return k == 0 ? startDelta : rate.frameTime(1); }
};
