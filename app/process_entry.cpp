// The process entry: reads the command line, then runs the live show or one of
// the headless modes (screenshot, render, bench).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/process_entry.h"

#include "app/bench.h"
#include "app/command_line.h"
#include "app/headless_driver.h"
#include "app/render_pieces.h"
#include "app/screenshots.h"
#include "app/show_main.h"
#include "platform/platform.h"

namespace {

std::string programDir() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    const std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

int lumivarreMain(int argc, char** argv) {
    LaunchOptions options;
    const CommandLineResult parsed = parseCommandLine(argc, argv, options);
    if (!parsed.run) {
        if (!parsed.out.empty()) std::fputs(parsed.out.c_str(), stdout);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitCode;
    }
    const std::string archive = options.dataPath.empty() ? defaultDataPath(programDir()) : options.dataPath;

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
    if (!platformHasDisplay()) {
        std::fprintf(stderr,
                     "lumivarre: no display to show on; render headless with --screenshot MS --output FILE.png "
                     "or --render OUT, or start with --no-dialog where a display is available\n");
        return 1;
    }
    return runShow(options, archive);
}
