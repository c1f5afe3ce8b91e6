// The live show's loop, fade-out and run. Everything runs on the main thread,
// which owns the GL context.
#include "app/live/live_show.h"

#include "gl/draw.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/dialog/setup_dialog.h"
#include "app/dialog/show_settings.h"
#include "app/system/files.h"
#include "engine/orbisane.h"
#include "toolkit/easing.h"
#include "toolkit/opening_volume.h"

using VELMORA_ORBISANE::Vector;

// An interrupt that closes an error box ends the process with the code
// interrupts end headless runs with.
static_assert(kExitInterrupted == kPlatformExitInterrupted, "one code for an interrupt");

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// >>loop
// ---------------------------------------------------------------------------

MainLoopIo MainLoopIo::platform() {
    MainLoopIo io;
    io.peekMessage = platformPeekMessage;
    io.translateMessage = platformTranslateMessage;
    io.dispatchMessage = platformDispatchMessage;
    io.setVolume = orbSetVolume;
    io.swapBuffers = [] {
        orbPresent();
        platformSwapBuffers(orbGetHDC());
    };
    io.toggleFullscreen = orbToggleFullscreen;
    return io;
}

bool fadeStep(float& fadeTimer, const MainLoopIo& io) {
    gxLoadIdentity();
    orbPerspective2D(1, 1);
    gxDisable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE_MINUS_SRC_ALPHA);
    const float ease = cosineEase(fadeTimer, 0.0f, kFadeSeconds);
    const float a = ease * ease;
    const Vector clear = showClearColour();
    gxColor4f(clear.x, clear.y, clear.z, 1.0f - a);
    gxBegin(GX_QUADS);
    gxVertex2f(0, 0);
    gxVertex2f(1, 0);
    gxVertex2f(1, 1);
    gxVertex2f(0, 1);
    gxEnd();
    orbPerspective3D();
    gxLoadIdentity();
    // From the volume the sound has: in the opening ramp that is less than full.
    io.setVolume(a * openingVolume(orbGetTime()));
    fadeTimer -= orbGetDeltaTime();
    gxEnable(GX_TEXTURE_2D);
    return fadeTimer < 0.0f;
}

void mainLoopPass(MainLoopState& state, const MainLoopIo& io) {
    // The volume rises as (t/9)^2 and is held at 1 until 10 s; after that, and
    // during a fade, the loop leaves it alone, so a fade's own volume is
    // never overwritten.
    if (orbGetTime() < kOpeningVolumeUntilS && state.sound && !state.fading) io.setVolume(openingVolume(orbGetTime()));

    // Peeked into a scratch record: an empty queue must not wipe the last
    // message taken.
    PlatformMessage message;
    if (io.peekMessage(message)) {
        state.message = message;
        switch (state.message.kind) {
        case PlatformMessageKind::Quit:
            // Closing the window fades out like Escape instead of cutting off.
            state.fadeTimer = kFadeSeconds;
            state.fading = true;
            break;
        case PlatformMessageKind::KeyDown:
            // Assigned, not tested: Escape during a fade starts it again.
            if (state.message.key == kPlatformKeyEscape) {
                state.fadeTimer = kFadeSeconds;
                state.fading = true;
            } else if (state.message.key == kPlatformKeyF11 ||
                       (state.message.key == kPlatformKeyReturn && state.message.alt)) {
                io.toggleFullscreen();
            }
            break;
        case PlatformMessageKind::KeyUp:
            break;
        case PlatformMessageKind::Other:
            io.translateMessage(state.message);
            io.dispatchMessage(state.message);
            break;
        }
        return;  // a pass that took a message draws nothing
    }

    const double start = steadySeconds();
    drawShowFrame();
    if (state.fading) state.quit = fadeStep(state.fadeTimer, io);
    if (orbGetModulePosition() > kShowLastMs) state.quit = true;
    const double drawn = steadySeconds();
    io.swapBuffers();
    if (state.stats) {
        const double presented = steadySeconds();
        state.stats->record(LiveFrameRecord{orbGetModulePosition(), orbGetTime(), static_cast<float>((drawn - start) * 1000.0),
                                        static_cast<float>((presented - drawn) * 1000.0),
                                        static_cast<float>(presented - state.statsOriginS)});
    }
}

// ---------------------------------------------------------------------------
// >>run
// ---------------------------------------------------------------------------

namespace {

// What can be refused is refused before the dialog asks anything: the exit
// code of the refusal, or kExitDone when the show may go on.
int refuseBeforeDialog(const LaunchOptions& options) {
    if (!options.statsPath.empty()) {
        const std::string refusal = checkWritableFile(options.statsPath, "--stats");
        if (!refusal.empty()) {
            printError(refusal);
            return kExitFailure;
        }
    }
    if (options.display > 0) {
        const int displays = platformDisplayCount();
        if (options.display >= displays) {
            std::fprintf(stderr, "lumivarre: --display %d: there is no such display (this desktop has %d: 0..%d)\n",
                         options.display, displays, displays - 1);
            return kExitBadCommandLine;
        }
    }
    return kExitDone;
}

// The display and sound the show starts with: the dialog's record once the
// user has answered it, or the command line's choice with --no-dialog.
ShowConfig chooseShow(const LaunchOptions& options, const std::string& archive) {
    ShowConfig config = showConfig(options, archive);
    config.engine.iconPng = programIconPng();
    if (!options.noDialog) {
        ShowSettings record;  // the dialog starts from a fresh record
        runSetupDialog(options.display);
        config.settings = ShowSettings::values;
    }
    return config;
}

// The end-of-show line and the --stats file; false when the file could not be written.
bool reportStats(const LiveStats& stats, const std::string& path) {
    orbMsg("%s", LiveStats::summaryLine(stats.summarise(orbGetRefreshRate())).c_str());
    std::string error;
    if (!path.empty() && !stats.writeCsv(path, error)) {
        orbMsg("lumivarre: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int runShow(const LaunchOptions& options, const std::string& archive) {
    const int refused = refuseBeforeDialog(options);
    if (refused != kExitDone) return refused;
    MainLoopState state;
    std::unique_ptr<LiveStats> stats;
    bool failed = false;
    try {
        const ShowConfig config = chooseShow(options, archive);
        if (!config.settings.showConfirmed) {
            state.quit = true;
        } else {
            platformInstallSignalHandlers();
            stats = std::make_unique<LiveStats>();
            startShow(config);
            state.sound = config.settings.sound;
            state.stats = stats.get();
            state.statsOriginS = steadySeconds();
        }
        const MainLoopIo io = MainLoopIo::platform();
        while (!state.quit) mainLoopPass(state, io);
        if (stats && stats->frames() > 0 && !reportStats(*stats, options.statsPath)) failed = true;
    } catch (...) {
        logShowFailure();
        failed = true;
    }
    shutDownShow();
    // A show that died of an exception must not look like a normal end. Every
    // normal end (the music's, Escape, the window closed, an interrupt) and a
    // declined dialog is 0 on every system: no window message's word is
    // passed on (on Windows the last one is Escape's key code, 27).
    return failed ? kExitFailure : kExitDone;
}
