// The live show: the main loop, one message or one frame per pass, with its
// fade-out, and the run from the dialog to shut-down. Depends on the show's
// start-up (app/show), the platform layer and the setup dialog.
#pragma once

#include <functional>

#include "app/command_line.h"
#include "app/live/live_stats.h"
#include "app/show/show_start.h"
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
    PlatformMessage message;  // the last message taken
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

// The live show: settings, dialog (unless --no-dialog), start-up, loop,
// shut-down. Returns the process exit code.
int runShow(const LaunchOptions& options, const std::string& archive);
