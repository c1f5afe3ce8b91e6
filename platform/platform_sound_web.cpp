// The sound library in a browser is Web Audio, which writes nothing to
// stderr: there is nothing to keep quiet (and nothing to load).
#include "platform/platform.h"

void platformQuietSoundLibrary() {}
