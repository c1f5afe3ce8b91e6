// Ending the process from deep inside start-up or a frame: the driver refusals
// and an archive that cannot be opened. One place, so the headless modes can
// finish what they were writing and report the end as a failure.
#include <cstdlib>

#include "platform/platform_state.h"

void platformSetExitHook(std::function<int(int exitCode)> hook) { platformState().exitHook = std::move(hook); }

void platformExit(int exitCode) {
    // Taken out first: an exit from inside the hook must not run it again.
    std::function<int(int)> hook = std::move(platformState().exitHook);
    platformState().exitHook = nullptr;
    if (hook) exitCode = hook(exitCode);
    std::exit(exitCode);
}
