// The platform layer's one state (platform_state.h), made on first use.
#include "platform/platform_state.h"

PlatformState& platformState() {
    static PlatformState state;
    return state;
}
