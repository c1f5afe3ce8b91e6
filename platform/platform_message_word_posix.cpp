// The word a window message carries besides its kind (Windows' wParam): SDL's
// events on other systems come from no such message, so it is always 0.
#include "platform/platform_state.h"

intptr_t platformMessageWord() { return 0; }
