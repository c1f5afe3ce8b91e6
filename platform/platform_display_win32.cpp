// Whether a display can be reached: a Windows session always has its desktop
// (under Wine, an X server behind it; without one the window fails to open
// and says so).
#include "platform/platform.h"

bool platformHasDisplay() { return true; }
