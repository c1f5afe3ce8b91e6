// GPU timestamps, for the bench's figures of where a frame's time goes: a
// query stamps the time at which the GPU has done everything handed to it
// before the stamp, and its value is read a few frames later, when the driver
// has it. Part of the drawing layer (gl/draw.h): the back end chosen there
// answers. Times are in nanoseconds on the GPU's own clock.
// Depends on: gl/draw.h (the back end).
#pragma once

#include <cstdint>

#include "gl/draw.h"

// One timestamp query, made by gxMakeTimestamps. The same size as the
// driver's name, so an array of them is handed to the driver as it is.
struct GxTimestamp {
    unsigned int id = 0;
};

// Fetches what timestamps need and tells whether the driver stamps times
// (the names are there and its counter has bits). Nothing else here may be
// called when it says no.
bool gxTimestampsAvailable();
// Makes / deletes `count` queries at once.
void gxMakeTimestamps(GxTimestamp* stamps, int count);
void gxDeleteTimestamps(GxTimestamp* stamps, int count);
// Stamps the time once everything handed to the GPU so far is done.
void gxStampTime(GxTimestamp stamp);
// True when reading the stamp would not wait.
bool gxTimestampReady(GxTimestamp stamp);
// The stamped time; waits until the GPU has it.
uint64_t gxTimestampNs(GxTimestamp stamp);
