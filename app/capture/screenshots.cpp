// Screenshots of one or several moments and the contact sheet: the headless
// show advanced along the frame grid, drawn only where a picture is wanted.
#include "app/capture/screenshots.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>

#include "app/capture/contact_sheet.h"
#include "app/capture/headless_run.h"
#include "app/capture/png_image.h"
#include "app/capture/progress_bar.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/show/frame_plan.h"
#include "app/system/files.h"
#include "engine/orbisane.h"
#include "platform/platform.h"

namespace {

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
void renderOnThisThread() { setEnvironmentDefault("LP_NUM_THREADS", "0"); }

// One pass: a show of its own from start-up to shut-down, so that it starts
// from the state a show nobody has run yet starts from (ShowState and the
// engine's start), then each moment's warm-up from where the last moment left
// the grid, its frame drawn and written. `before` pictures of `total` were
// written by earlier passes.
class ScreenshotPass : public CaptureMode {
public:
    ScreenshotPass(const LaunchOptions& options, const std::vector<int>& moments,
                   const std::vector<std::string>& paths, size_t before, size_t total)
        : options_(options), moments_(moments), paths_(paths), written_(before), total_(total) {}

    bool needsExactSize() const override { return false; }

    bool next(CaptureStep& step) override {
        if (i_ == moments_.size()) return false;
        step.plan = FramePlan(options_.fps, moments_[i_]);
        step.kind = warmedUp_ ? CaptureStep::Draw : CaptureStep::WarmUp;
        step.k = warmedUp_ ? 0 : next_;
        warmedUp_ = !warmedUp_;
        return true;
    }

    bool drawn(HeadlessShow& show, const CaptureStep&) override {
        show.readFrame(rgb_);
        size_ = {show.width(), show.height()};
        return true;
    }

    bool presented(const CaptureStep& step) override {
        if (!writePngRgb(paths_[i_], size_.first, size_.second, rgb_.data(), error_)) return false;
        ++written_;
        ++i_;
        next_ = step.plan.warmupFrames + 1;
        return true;
    }

    int finish(const CaptureOutcome& outcome) override {
        if (outcome.failed) return CaptureMode::finish(outcome);
        if (outcome.interrupted) {
            if (written_ == 0) {
                printError("interrupted; no screenshot written");
            } else {
                std::fprintf(stderr, "lumivarre: interrupted after %zu of %zu screenshots\n", written_, total_);
            }
            return kExitInterrupted;
        }
        if (outcome.stopped) {
            printError(error_);
            return kExitFailure;
        }
        return kExitDone;
    }

private:
    const LaunchOptions& options_;
    const std::vector<int>& moments_;
    const std::vector<std::string>& paths_;
    size_t written_;
    size_t total_;
    size_t i_ = 0;         // the moment being drawn
    int64_t next_ = 0;     // the first grid frame not yet run
    bool warmedUp_ = false;  // the moment's warm-up has run; its frame comes next
    std::vector<uint8_t> rgb_;
    std::pair<int, int> size_;
    std::string error_;
};

int drawPass(const LaunchOptions& options, const std::string& archive, const std::vector<int>& moments,
             const std::vector<std::string>& paths, size_t before, size_t total) {
    ScreenshotPass pass(options, moments, paths, before, total);
    return runCapture(options, archive, pass);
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
        return kExitFailure;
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

namespace {

// Each tile is the frame that a --render of the same range shows at its
// moment (the first frame at or after it), so one pass along the render's
// frames draws them all.
std::vector<int64_t> tileFrames(const LaunchOptions& options, const SheetLayout& layout) {
    const int64_t frames = options.fps.framesFor(options.toMs - options.fromMs);
    std::vector<int64_t> tileFrame(layout.tiles);
    for (int t = 0; t < layout.tiles; ++t) {
        const int64_t offset = static_cast<int64_t>(t) * options.everyMs;
        int64_t k = static_cast<int64_t>(static_cast<double>(offset) * options.fps.value() / 1000.0);
        while (k > 0 && options.fps.frameOffsetMs(k - 1) >= offset) --k;
        while (options.fps.frameOffsetMs(k) < offset) ++k;
        tileFrame[t] = std::min(k, frames - 1);
    }
    return tileFrame;
}

// The render's frames up to the last tile: those of a tile drawn and placed,
// the others only advanced.
class ContactSheetRun : public CaptureMode {
public:
    explicit ContactSheetRun(const LaunchOptions& options)
        : options_(options),
          layout_(sheetLayout(options.fromMs, options.toMs, options.everyMs, options.columns, options.width,
                              options.height)),
          tileFrame_(tileFrames(options, layout_)), plan_(options.fps, options.fromMs) {}

    std::string refusal() override { return checkWritableFile(options_.contactSheetPath, "--contact-sheet"); }

    void started(HeadlessShow&) override {
        sheet_.emplace(layout_, options_.width, options_.height);
        bar_.emplace(tileFrame_.back() + 1, options_.progress || stderrIsTerminal());
    }

    bool next(CaptureStep& step) override {
        if (warmUpStep(plan_, warmedUp_, step)) return true;
        if (k_ > 0) bar_->update(k_);  // the frame before this one is done
        if (k_ > tileFrame_.back()) return false;
        step.k = k_++;
        const bool wanted = t_ < layout_.tiles && tileFrame_[t_] == step.k;
        step.kind = wanted ? CaptureStep::Draw : CaptureStep::Advance;
        return true;
    }

    bool drawn(HeadlessShow& show, const CaptureStep&) override {
        show.readFrame(rgb_);
        return true;
    }

    bool presented(const CaptureStep& step) override {
        for (; t_ < layout_.tiles && tileFrame_[t_] == step.k; ++t_) {
            sheet_->place(t_, rgb_.data(), options_.fromMs + t_ * options_.everyMs);
        }
        return true;
    }

    int finish(const CaptureOutcome& outcome) override {
        if (outcome.failed) return CaptureMode::finish(outcome);
        bar_->finish();
        std::string error;
        if (outcome.interrupted) {
            printError("interrupted; no contact sheet written");
            return kExitInterrupted;
        }
        if (!writePngRgb(options_.contactSheetPath, sheet_->width(), sheet_->height(), sheet_->pixels().data(), error)) {
            printError(error);
            return kExitFailure;
        }
        std::fprintf(stderr, "Wrote %s (%d tiles of %dx%d, every %d ms, %dx%d)\n", options_.contactSheetPath.c_str(),
                     layout_.tiles, options_.width, options_.height, options_.everyMs, sheet_->width(),
                     sheet_->height());
        return kExitDone;
    }

private:
    const LaunchOptions& options_;
    const SheetLayout layout_;
    const std::vector<int64_t> tileFrame_;
    const FramePlan plan_;
    std::optional<ContactSheet> sheet_;  // the whole sheet, made once at start-up
    std::optional<ProgressBar> bar_;  // from start-up on
    bool warmedUp_ = false;
    int64_t k_ = 0;  // the next frame of the render
    int t_ = 0;      // the next tile
    std::vector<uint8_t> rgb_;
};

}  // namespace

int runContactSheet(const LaunchOptions& options, const std::string& archive) {
    renderOnThisThread();
    ContactSheetRun run(options);
    return runCapture(options, archive, run);
}
