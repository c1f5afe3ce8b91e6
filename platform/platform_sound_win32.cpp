// The sound library under SDL on Windows writes nothing of its own when no
// device is there: nothing to quiet (the POSIX twin quiets libasound).
#include "platform/platform.h"

void platformQuietSoundLibrary() {}
