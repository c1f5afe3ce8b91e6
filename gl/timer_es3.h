// The OpenGL ES 3 back end of gl/timer.h: one function for each of its gx
// functions, with the same meaning. gl/timer_desktop.cpp hands every call here
// when es3 is selected. ES 3.0 itself has no timestamps (only
// EXT_disjoint_timer_query, where present).
// Depends on: gl/timer.h.
#pragma once

#include "gl/timer.h"

namespace gx_es3 {

bool timestampsAvailable();
void makeTimestamps(GxTimestamp* stamps, int count);
void deleteTimestamps(GxTimestamp* stamps, int count);
void stampTime(GxTimestamp stamp);
bool timestampReady(GxTimestamp stamp);
uint64_t timestampNs(GxTimestamp stamp);

}  // namespace gx_es3
