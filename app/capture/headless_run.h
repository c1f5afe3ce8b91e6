// The headless show and the one skeleton every headless mode runs on: the
// engine on SDL's offscreen driver (EGL, no X server), the same start-up as
// the live show, and frames drawn on a fixed grid of show time, so any moment
// can be reproduced exactly. The skeleton owns start, warm-up, interrupts,
// failures and exit codes; a mode only says which frames it wants and what
// it does with each (screenshots, contact sheet, render, bench).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/show/frame_plan.h"
#include "app/show/show_start.h"

class HeadlessShow {
public:
    // Engine on the offscreen driver with the options' display settings, then
    // the show's start-up. Throws what the engine throws.
    void start(const LaunchOptions& options, const std::string& archive, StartupTimings* timings = nullptr);
    // Draws the frame at the given clock (advancing the scenes to it first).
    void drawFrame(int positionMs, double timeS, double deltaS);
    // Advances the scenes to the given clock without drawing: a frame nobody sees.
    void advanceFrame(int positionMs, double timeS, double deltaS);
    // Advances through the warm-up frames of `plan` from grid frame
    // `firstFrame` on (the frames before it already ran) without drawing
    // them; false if interrupted (SIGINT/SIGTERM).
    bool warmUp(const FramePlan& plan, int64_t firstFrame = 0);
    // The frame just drawn as RGB bytes, top row first.
    void readFrame(std::vector<uint8_t>& rgb);
    // The frame just drawn as GL copies it fastest: width * height RGBA
    // pixels, top row first, into `rgba`.
    void readFrameRgba(uint8_t* rgba);
    // Shows the drawn frame (the same swap the live loop does).
    void present();
    // Runs `finish` if a driver refusal ends the process inside a frame (a
    // render finishes its video there); null to forget it. Such an exit is
    // always a failure here, also where the live show ends with 0.
    void finishBeforeExit(std::function<void()> finish);
    void stop();

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    bool started_ = false;
};

// ---------------------------------------------------------------------------
// >>skeleton: one headless run, a mode's callbacks on it
// ---------------------------------------------------------------------------

// One step of a run. WarmUp advances the grid frames before `plan`'s first
// shown frame, from grid frame `k` on; Advance and Draw run frame `k` of
// `plan`, unseen or drawn.
struct CaptureStep {
    enum Kind { WarmUp, Advance, Draw };
    Kind kind = Draw;
    FramePlan plan{FrameRate{}, 0};
    int64_t k = 0;
};

// The step that opens a run on `plan`: its warm-up, the first time
// (`warmedUp` false; it becomes true). False afterwards, with `step.plan`
// set, for the mode to fill in its frame.
bool warmUpStep(const FramePlan& plan, bool& warmedUp, CaptureStep& step);

// How the frames of a run ended, for the mode's last word.
struct CaptureOutcome {
    bool interrupted = false;  // SIGINT or SIGTERM, before the step it would have run
    bool stopped = false;      // the mode's frame callback said stop
    bool failed = false;       // a frame threw `failure`
    std::string failure;
};

class CaptureMode {
public:
    virtual ~CaptureMode() = default;
    // Refused before the engine spends any time (an output that cannot be
    // written): the message, or empty.
    virtual std::string refusal() { return ""; }
    // Whether the offscreen window must have the requested size exactly.
    virtual bool needsExactSize() const { return true; }
    // After start-up: the first step comes next.
    virtual void started(HeadlessShow&) {}
    // The next step; false when the run is complete.
    virtual bool next(CaptureStep& step) = 0;
    // Around a drawn frame: before it is drawn; after, to take the picture
    // (false stops the run before presenting); after presenting (false stops
    // the run there).
    virtual void beforeDraw(const CaptureStep&) {}
    virtual bool drawn(HeadlessShow& show, const CaptureStep& step) = 0;
    virtual bool presented(const CaptureStep&) { return true; }
    // A driver refusal ends the process inside a frame: finish what is written.
    virtual void stoppedInsideFrame() {}
    // Messages and the exit code. By default a failure is logged as the show's.
    virtual int finish(const CaptureOutcome& outcome);
};

// The run: refusal, start-up, the mode's steps, shut-down; the exit code.
int runCapture(const LaunchOptions& options, const std::string& archive, CaptureMode& mode,
               StartupTimings* timings = nullptr);
