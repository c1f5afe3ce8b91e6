// Screenshots of one or several moments and the contact sheet: the headless
// show advanced along the frame grid, drawn only where a picture is wanted.
#include "app/screenshots.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/contact_sheet.h"
#include "app/frame_plan.h"
#include "app/headless_driver.h"
#include "app/png_image.h"
#include "app/progress_bar.h"
#include "app/video_writer.h"
#include "engine/orbisane.h"
#include "platform/platform.h"

namespace {

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }

// Whether the frame drawn for `plan`'s moment is the grid frame at its place,
// with the same clock, so the show after it is the show after that grid frame.
bool continuesTheGrid(const FramePlan& plan) {
    return plan.rate.frameOffsetMs(plan.warmupFrames) == plan.fromMs &&
           static_cast<float>(plan.deltaOf(0)) == static_cast<float>(plan.rate.frameTime(1));
}

// Between passes: glibc keeps what the last show freed for itself, so the next
// show would grow the process on top of it; handed back, a list of passes
// takes about what one pass takes.
void handBackFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

// Screenshots draw almost nothing but warm-up, whose pixels are discarded.
// llvmpipe's rasteriser threads only add hand-offs there, and they do not
// change a pixel of the frames drawn, so render on this thread (unless the
// user chose otherwise).
void renderOnThisThread() { ::setenv("LP_NUM_THREADS", "0", 0); }

// One pass: a show of its own from start-up to shut-down, so that it starts
// from the state a show nobody has run yet starts from (ShowState and the
// engine's start), then each moment's warm-up from where the last moment left
// the grid, its frame drawn and written. `before` pictures of `total` were
// written by earlier passes. Returns the exit code.
int drawPass(const LaunchOptions& options, const std::string& archive, const std::vector<int>& moments,
             const std::vector<std::string>& paths, size_t before, size_t total) {
    size_t written = before;
    HeadlessShow show;
    int exitCode = 0;
    try {
        show.start(options, archive);
        std::vector<uint8_t> rgb;
        int64_t next = 0;  // the first grid frame not yet run
        for (size_t i = 0; i < moments.size(); ++i) {
            const FramePlan plan(options.fps, moments[i]);
            if (!show.warmUp(plan, next)) {
                if (written == 0) {
                    printError("interrupted; no screenshot written");
                } else {
                    std::fprintf(stderr, "lumivarre: interrupted after %zu of %zu screenshots\n", written, total);
                }
                exitCode = kExitInterrupted;
                break;
            }
            show.drawFrame(plan.positionOf(0), plan.timeOf(0), plan.deltaOf(0));
            show.readFrame(rgb);
            show.present();
            std::string error;
            if (!writePngRgb(paths[i], show.width(), show.height(), rgb.data(), error)) {
                printError(error);
                exitCode = 1;
                break;
            }
            ++written;
            next = plan.warmupFrames + 1;
        }
    } catch (...) {
        logShowFailure();
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>screenshots
// ---------------------------------------------------------------------------

std::vector<std::vector<int>> screenshotPasses(const FrameRate& rate, const std::vector<int>& moments) {
    std::vector<std::vector<int>> passes(1);
    for (size_t i = 0; i < moments.size(); ++i) {
        passes.back().push_back(moments[i]);
        if (i + 1 < moments.size() && !continuesTheGrid(FramePlan(rate, moments[i]))) passes.emplace_back();
    }
    return passes;
}

std::string momentFileName(const std::string& folder, int ms) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", ms);
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

int runScreenshot(const LaunchOptions& options, const std::string& archive) {
    renderOnThisThread();
    const std::vector<int>& moments = options.screenshotMoments;
    const bool several = moments.size() > 1;
    const std::string refusal = several ? prepareFolder(options.outputPath, "--output")
                                        : checkWritableFile(options.outputPath, "--output");
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }
    const std::vector<std::vector<int>> passes = screenshotPasses(options.fps, moments);
    int exitCode = 0;
    size_t written = 0;
    for (const std::vector<int>& pass : passes) {
        if (written > 0) handBackFreedMemory();
        std::vector<std::string> paths;
        for (int ms : pass) paths.push_back(several ? momentFileName(options.outputPath, ms) : options.outputPath);
        exitCode = drawPass(options, archive, pass, paths, written, moments.size());
        if (exitCode != 0) break;
        written += pass.size();
    }
    return exitCode;
}

// ---------------------------------------------------------------------------
// >>contact sheet
// ---------------------------------------------------------------------------

int runContactSheet(const LaunchOptions& options, const std::string& archive) {
    renderOnThisThread();
    const std::string refusal = checkWritableFile(options.contactSheetPath, "--contact-sheet");
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }
    const SheetLayout layout =
        sheetLayout(options.fromMs, options.toMs, options.everyMs, options.columns, options.width, options.height);

    // Each tile is the frame that a --render of the same range shows at its
    // moment (the first frame at or after it), so one pass along the render's
    // frames draws them all.
    const FramePlan plan(options.fps, options.fromMs);
    const int64_t frames = options.fps.framesFor(options.toMs - options.fromMs);
    std::vector<int64_t> tileFrame(layout.tiles);
    for (int t = 0; t < layout.tiles; ++t) {
        const int64_t offset = static_cast<int64_t>(t) * options.everyMs;
        int64_t k = static_cast<int64_t>(static_cast<double>(offset) * options.fps.value() / 1000.0);
        while (k > 0 && options.fps.frameOffsetMs(k - 1) >= offset) --k;
        while (options.fps.frameOffsetMs(k) < offset) ++k;
        tileFrame[t] = std::min(k, frames - 1);
    }

    ContactSheet sheet(layout, options.width, options.height);
    HeadlessShow show;
    int exitCode = 0;
    try {
        show.start(options, archive);
        if (show.width() != options.width || show.height() != options.height) {
            throw "the offscreen window does not have the requested size";
        }
        const int64_t last = tileFrame.back();
        ProgressBar bar(last + 1, options.progress || ::isatty(STDERR_FILENO));
        bool interrupted = !show.warmUp(plan);
        std::vector<uint8_t> rgb;
        int t = 0;
        for (int64_t k = 0; !interrupted && k <= last; ++k) {
            if (platformInterrupted()) {
                interrupted = true;
                break;
            }
            const bool wanted = t < layout.tiles && tileFrame[t] == k;
            if (!wanted) {
                show.advanceFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k));
            } else {
                show.drawFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k));
                show.readFrame(rgb);
                show.present();
                for (; t < layout.tiles && tileFrame[t] == k; ++t) {
                    sheet.place(t, rgb.data(), options.fromMs + t * options.everyMs);
                }
            }
            bar.update(k + 1);
        }
        bar.finish();
        std::string error;
        if (interrupted) {
            printError("interrupted; no contact sheet written");
            exitCode = kExitInterrupted;
        } else if (!writePngRgb(options.contactSheetPath, sheet.width(), sheet.height(), sheet.pixels().data(),
                                error)) {
            printError(error);
            exitCode = 1;
        } else {
            std::fprintf(stderr, "Wrote %s (%d tiles of %dx%d, every %d ms, %dx%d)\n",
                         options.contactSheetPath.c_str(), layout.tiles, options.width, options.height,
                         options.everyMs, sheet.width(), sheet.height());
        }
    } catch (...) {
        logShowFailure();
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}
