// The headless show on the offscreen driver, and the run every headless mode
// shares: start-up, the mode's steps with their clocks, interrupts, failures.
#include "app/capture/headless_run.h"

#include <exception>
#include <functional>

#include "app/console.h"
#include "app/exit_codes.h"
#include "engine/orbisane.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// >>headless show
// ---------------------------------------------------------------------------

namespace {

std::function<void()> g_finishBeforeExit;

// A refusal ends the process where it is found, perhaps inside a frame. Here
// it is always a failure (the live show ends some with 0), and what is being
// written is finished first.
int exitCodeOfRefusal(int liveCode) {
    if (g_finishBeforeExit) {
        const std::function<void()> finish = std::move(g_finishBeforeExit);
        g_finishBeforeExit = nullptr;
        finish();
    }
    return liveCode == kExitDone ? kExitFailure : liveCode;
}

}  // namespace

void HeadlessShow::start(const LaunchOptions& options, const std::string& archive, StartupTimings* timings) {
    platformSetExitHook(exitCodeOfRefusal);
    platformInstallSignalHandlers();
    started_ = true;
    startShow(showConfig(options, archive), timings);
    width_ = orbGetWindowWidth();
    height_ = orbGetWindowHeight();
}

void HeadlessShow::drawFrame(int positionMs, double timeS, double deltaS) {
    orbSetManualClock(positionMs, static_cast<float>(timeS), static_cast<float>(deltaS));
    drawShowFrame();
}

bool HeadlessShow::warmUp(const FramePlan& plan, int64_t firstFrame) { return advanceShowTo(plan, firstFrame); }

void HeadlessShow::advanceFrame(int positionMs, double timeS, double deltaS) {
    orbSetManualClock(positionMs, static_cast<float>(timeS), static_cast<float>(deltaS));
    orbUpdateTimer();
    orbAdvance();
}

void HeadlessShow::readFrame(std::vector<uint8_t>& rgb) {
    rgb.resize(static_cast<size_t>(width_) * 3 * height_);
    orbReadPicture(rgb.data());
}

void HeadlessShow::readFrameRgba(uint8_t* rgba) { orbReadPictureRgba(rgba); }

void HeadlessShow::present() {
    orbPresent();
    platformSwapBuffers(orbGetHDC());
}

void HeadlessShow::finishBeforeExit(std::function<void()> finish) { g_finishBeforeExit = std::move(finish); }

void HeadlessShow::stop() {
    g_finishBeforeExit = nullptr;
    platformSetExitHook(nullptr);
    if (!started_) return;
    started_ = false;
    shutDownShow();
}

// ---------------------------------------------------------------------------
// >>skeleton
// ---------------------------------------------------------------------------

namespace {

// A drawn frame: the mode's callbacks around drawing and presenting. What it
// throws ends the run as the mode's failure, so that it can finish its output.
void drawStep(HeadlessShow& show, CaptureMode& mode, const CaptureStep& step, CaptureOutcome& outcome) {
    const FramePlan& p = step.plan;
    try {
        mode.beforeDraw(step);
        show.drawFrame(p.positionOf(step.k), p.timeOf(step.k), p.deltaOf(step.k));
        if (!mode.drawn(show, step)) {
            outcome.stopped = true;
            return;
        }
        show.present();
        outcome.stopped = !mode.presented(step);
    } catch (const char* text) {
        outcome.failed = true;
        outcome.failure = text;
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.failure = e.what();
    }
}

CaptureOutcome runSteps(HeadlessShow& show, CaptureMode& mode) {
    CaptureOutcome outcome;
    CaptureStep step;
    while (!outcome.stopped && !outcome.failed && mode.next(step)) {
        if (step.kind == CaptureStep::WarmUp) {
            outcome.interrupted = !show.warmUp(step.plan, step.k);
        } else {
            outcome.interrupted = platformInterrupted();
        }
        if (outcome.interrupted) break;
        if (step.kind == CaptureStep::Advance) {
            const FramePlan& p = step.plan;
            show.advanceFrame(p.positionOf(step.k), p.timeOf(step.k), p.deltaOf(step.k));
        } else if (step.kind == CaptureStep::Draw) {
            drawStep(show, mode, step, outcome);
        }
    }
    return outcome;
}

}  // namespace

bool warmUpStep(const FramePlan& plan, bool& warmedUp, CaptureStep& step) {
    step.plan = plan;
    if (warmedUp) return false;
    warmedUp = true;
    step.kind = CaptureStep::WarmUp;
    step.k = 0;
    return true;
}

int CaptureMode::finish(const CaptureOutcome& outcome) {
    if (!outcome.failed) return kExitDone;
    logShowFailure(outcome.failure);
    return kExitFailure;
}

int runCapture(const LaunchOptions& options, const std::string& archive, CaptureMode& mode,
               StartupTimings* timings) {
    const std::string refusal = mode.refusal();
    if (!refusal.empty()) {
        printError(refusal);
        return kExitFailure;
    }
    HeadlessShow show;
    int exitCode = kExitFailure;
    try {
        show.start(options, archive, timings);
        if (mode.needsExactSize() && (show.width() != options.width || show.height() != options.height)) {
            throw "the offscreen window does not have the requested size";
        }
        mode.started(show);
        // A driver refusal inside a frame ends the process there, after this.
        show.finishBeforeExit([&mode] { mode.stoppedInsideFrame(); });
        const CaptureOutcome outcome = runSteps(show, mode);
        show.finishBeforeExit(nullptr);
        exitCode = mode.finish(outcome);
    } catch (...) {
        logShowFailure();
        exitCode = kExitFailure;
    }
    show.stop();
    return exitCode;
}
