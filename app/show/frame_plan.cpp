// The frame grid of headless runs.
#include "app/show/frame_plan.h"

// ---------------------------------------------------------------------------
// >>frame plan
// ---------------------------------------------------------------------------

FramePlan::FramePlan(const FrameRate& r, int from) : rate(r), fromMs(from) {
    // The first grid frame at or after fromMs; positions only grow with k.
    int64_t j = static_cast<int64_t>(static_cast<double>(from) * rate.value() / 1000.0);
    while (j > 0 && rate.frameOffsetMs(j - 1) >= from) --j;
    while (rate.frameOffsetMs(j) < from) ++j;
    warmupFrames = j;
    startTime = rate.frameOffsetMs(j) == from ? rate.frameTime(j) : from / 1000.0;
    startDelta = j == 0 ? rate.frameTime(1) : startTime - rate.frameTime(j - 1);
}
