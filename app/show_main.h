// The show's life: start-up of the engine and the scenes, the main loop with
// its fade-out, and shut-down. Used by the live process entry and, for the
// start-up and the frame body, by the headless driver.
// Depends on the engine, the platform layer, the render chain and the timeline.
#pragma once

#include <functional>

#include "app/command_line.h"
#include "app/frame_plan.h"
#include "app/live_stats.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// >>loop: one message or one frame per pass
// ---------------------------------------------------------------------------

// The loop's window-system calls. Defaults are the real ones; tests replace
// them to feed messages and watch swaps and volume changes.
struct MainLoopIo {
    std::function<bool(PlatformMessage&)> peekMessage;
    std::function<void(const PlatformMessage&)> translateMessage;
    std::function<void(const PlatformMessage&)> dispatchMessage;
    std::function<void(float)> setVolume;
    std::function<void()> swapBuffers;  // presents the picture, then swaps
    std::function<void()> toggleFullscreen;

    static MainLoopIo platform();
};

struct MainLoopState {
    PlatformMessage message;  // the last message taken; its wParam is the exit code
    bool quit = false;
    float fadeTimer = 0.0f;  // s
    // Set with the fade timer. The timer alone cannot say whether a fade runs:
    // a frame time that takes it to exactly 0 would stop the fade unfinished.
    bool fading = false;
    bool sound = false;      // the volume ramp runs only with sound on
    LiveStats* stats = nullptr;  // one record per frame when set
    double statsOriginS = 0;      // steady clock (s) the records' times count from
};

constexpr float kFadeSeconds = 0.75f;
constexpr int kShowLastMs = 227500;  // the loop ends on the first frame past this

// A pass: the volume ramp, then either one message or one frame (timer, clear,
// scenes, fade, end test, swap). Escape and quit fade out; F11 and Alt+Enter
// toggle full screen.
void mainLoopPass(MainLoopState& state, const MainLoopIo& io);

// Draws one fade frame over the picture, sets the volume, runs the timer down
// by the frame time; true once it has fallen below 0.
bool fadeStep(float& fadeTimer, const MainLoopIo& io);

// The frame body both the live loop and the headless modes draw: read the
// clock once (orbUpdateTimer), advance the active scenes (orbAdvance), clear
// to the clear colour, draw them (orbRun).
void drawShowFrame();

// Grid frames first .. end - 1 of `rate`, each only clocked (the manual clock)
// and advanced, no GL: the scenes move on as a run that drew them would.
// False if SIGINT or SIGTERM stopped it.
bool advanceShowFrames(const FrameRate& rate, int64_t first, int64_t end);
// The catch-up of a run that begins past 0 (headless from a later moment, a
// live --start): the grid frames of `plan` before its first shown frame, from
// grid frame `firstFrame` on (the frames before it having run already).
// Afterwards every scene is where a run from the start leaves it.
bool advanceShowTo(const FramePlan& plan, int64_t firstFrame = 0);

// ---------------------------------------------------------------------------
// >>start-up and shut-down
// ---------------------------------------------------------------------------

// Seconds spent in each part of start-up.
struct StartupTimings {
    double window = 0;    // engine, window, context, archive (and the song's render)
    double textures = 0;  // font, render-to-texture names, texture upload
    double shaders = 0;   // render targets and shader programs
    double geometry = 0;  // scene construction and init
    double music = 0;     // timer and song start
};

// Writes the command line's display choices into ShowSettings (as the dialog
// would, confirming the show).
void applyLaunchSettings(const LaunchOptions& options);

// Engine start with the current ShowSettings and everything the show needs
// before its first frame. orbConfigure must have run. A live show configured
// to start past 0 catches up to its start here, on the 60 fps grid, before
// the timer and the music start.
void startShow(const char* archive, StartupTimings* timings = nullptr);

// Releases what startShow made, in order; harmless when it never ran.
void shutDownShow();

// Logs the exception being handled as the show's failure: the engine's texts
// and, from libraries, std::exception (bad_alloc). Call only inside a catch
// block; any other kind goes on to the caller.
void logShowFailure();

// The live show: settings, dialog (unless --no-dialog), start-up, loop,
// shut-down. Returns the process exit code.
int runShow(const LaunchOptions& options, const std::string& archive);
