// Placeholder of the OpenGL ES 3 back end's timestamps: it has none, so the
// bench reports no per-part figures and nothing below the first is reached.
// Depends on: gl/timer_es3.h.
#include "gl/timer_es3.h"

namespace gx_es3 {

bool timestampsAvailable() { return false; }
void makeTimestamps(GxTimestamp*, int) {}
void deleteTimestamps(GxTimestamp*, int) {}
void stampTime(GxTimestamp) {}
bool timestampReady(GxTimestamp) { return true; }
uint64_t timestampNs(GxTimestamp) { return 0; }

}  // namespace gx_es3
