// The native setup dialog on its own, for the Wine smoke test
// (tools/windows/wine_smoke.sh): shows dialog 101 through the program's own
// runner and prints what it left in ShowSettings, so a script can press keys
// and check the answer. Links only the dialog, its logic and the settings:
// the display bounds (asked only for a display other than the primary) and
// the embedded icon are stood in for here.
#include <cstddef>
#include <cstdio>

#include "app/dialog/setup_dialog.h"

extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPngSize;
const unsigned char kProgramIconPng[] = {0};
const std::size_t kProgramIconPngSize = sizeof kProgramIconPng;

bool platformDisplayBounds(int, PlatformRect&) { return false; }

int main() {
    const ShowSettings settings;
    const bool confirmed = runSetupDialog(0);
    const ShowSettingsValues& v = ShowSettings::values;
    std::printf("confirmed=%d resolution=%dx%dx%d fullscreen=%d sound=%d on_top=%d second_window=%d fsaa=%d aspect=%d\n",
                confirmed, v.width, v.height, v.bitsPerPixel, v.fullscreen, v.sound, v.alwaysOnTop,
                v.secondWindowFlag, v.fsaaSamples, v.aspectRatio);
    return 0;
}
