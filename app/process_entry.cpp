// The process entry: reads the command line, then runs the live show or one of
// the headless modes (screenshot, render, bench).
#include <cstdio>
#include <string>

#include "app/process_entry.h"

#include "app/bench/bench.h"
#include "app/capture/render.h"
#include "app/capture/render_pieces.h"
#include "app/capture/screenshots.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/live/live_show.h"
#include "app/system/files.h"
#include "platform/platform.h"

int lumivarreMain(int argc, char** argv) {
    LaunchOptions options;
    // When the command line asks not to run (help, version or a bad option), its prepared text
    // goes to stdout, its error to stderr, and its own exit code is returned.
    const CommandLineResult parsed = parseCommandLine(argc, argv, options);
    if (!parsed.run) {
        if (!parsed.out.empty()) std::fputs(parsed.out.c_str(), stdout);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitCode;
    }
    // The check mode returns before the archive path is resolved and before any mode is chosen.
    if (options.checkOnly) return runCheck(options);
    // Without --data the archive is looked for through defaultDataPath, starting from the
    // program's own directory.
    const std::string archive = options.dataPath.empty() ? defaultDataPath(programDir()) : options.dataPath;

    // Every headless mode returns from inside the switch without needing a display; only Show
    // falls through to the display test below.
    switch (options.mode) {
    case RunMode::Screenshot:
        return runScreenshot(options, archive);
    case RunMode::Join:
        return runJoin(options, archive);
    case RunMode::ContactSheet:
        return runContactSheet(options, archive);
    case RunMode::Render:
        return runRender(options, archive);
    case RunMode::Bench:
        return runBench(options, archive);
    case RunMode::Show:
        break;
    }
    // Only the live show opens a window, so without a display it fails here with a message
    // pointing to the headless modes.
    if (!platformHasDisplay()) {
        std::fprintf(stderr,
                     "lumivarre: no display to show on; render headless with --screenshot MS --output FILE.png "
                     "or --render OUT, or start with --no-dialog where a display is available\n");
        return kExitFailure;
    }
    return runShow(options, archive);
}
