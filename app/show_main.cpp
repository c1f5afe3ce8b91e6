// Start-up, main loop, fade-out and shut-down of the show. Everything runs on
// the main thread, which owns the GL context.
#include "app/show_main.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/setup_dialog.h"
#include "app/show_settings.h"
#include "app/timeline.h"
#include "app/video_writer.h"
#include "engine/orbisane.h"
#include "toolkit/easing.h"
#include "toolkit/opening_volume.h"
#include "toolkit/show_state.h"

#include "render/render_targets.h"
#include "render/shader_holder.h"

using VELMORA_ORBISANE::Vector;

namespace {

// Given to glClearColor every frame and the colour of the fade quad; set once
// when the process entry starts and never written again, so both are black.
Vector g_clearColour;

// The running show's own state, from startShow to shutDownShow.
std::unique_ptr<ShowState> g_show;

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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

void drawShowFrame() {
    orbUpdateTimer();
    orbAdvance();
    glClearColor(g_clearColour.x, g_clearColour.y, g_clearColour.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    orbRun();
}

bool advanceShowFrames(const FrameRate& rate, int64_t first, int64_t end) {
    const float delta = static_cast<float>(rate.frameTime(1));
    for (int64_t j = first; j < end; ++j) {
        if (platformInterrupted()) return false;
        orbSetManualClock(static_cast<int>(rate.frameOffsetMs(j)), static_cast<float>(rate.frameTime(j)), delta);
        orbUpdateTimer();
        orbAdvance();
    }
    return true;
}

bool advanceShowTo(const FramePlan& plan, int64_t firstFrame) {
    return advanceShowFrames(plan.rate, firstFrame, plan.warmupFrames);
}

bool fadeStep(float& fadeTimer, const MainLoopIo& io) {
    glLoadIdentity();
    orbPerspective2D(1, 1);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float ease = cosineEase(fadeTimer, 0.0f, kFadeSeconds);
    const float a = ease * ease;
    glColor4f(g_clearColour.x, g_clearColour.y, g_clearColour.z, 1.0f - a);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    orbPerspective3D();
    glLoadIdentity();
    // From the volume the sound has: in the opening ramp that is less than full.
    io.setVolume(a * openingVolume(orbGetTime()));
    fadeTimer -= orbGetDeltaTime();
    glEnable(GL_TEXTURE_2D);
    return fadeTimer < 0.0f;
}

void mainLoopPass(MainLoopState& state, const MainLoopIo& io) {
    // The volume rises as (t/9)^2 and is held at 1 until 10 s; after that, and
    // during a fade, the loop leaves it alone, so a fade's own volume is
    // never overwritten.
    if (orbGetTime() < kOpeningVolumeUntilS && state.sound && !state.fading) io.setVolume(openingVolume(orbGetTime()));

    // Peeked into a scratch record: an empty queue must not wipe the last
    // message taken, whose wParam becomes the exit code.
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
// >>start-up and shut-down
// ---------------------------------------------------------------------------

void applyLaunchSettings(const LaunchOptions& o) {
    ShowSettingsValues& v = ShowSettings::values;
    v.width = o.width;
    v.height = o.height;
    v.bitsPerPixel = 32;
    v.fullscreen = !o.windowed && !o.headless();
    v.sound = !o.mute;
    v.alwaysOnTop = !o.noOnTop && !o.headless();
    v.secondWindowFlag = v.alwaysOnTop;
    v.fsaaSamples = o.fsaaSamples;
    v.aspectRatio = o.aspectRatio;
    v.showConfirmed = true;
}

void startShow(const char* archive, StartupTimings* timings) {
    StartupTimings local;
    StartupTimings& t = timings ? *timings : local;
    const ShowSettingsValues& v = ShowSettings::values;

    auto t0 = std::chrono::steady_clock::now();
    orbInitEx(v.width, v.height, v.bitsPerPixel, v.fullscreen, v.sound, v.alwaysOnTop, v.secondWindowFlag,
              v.fsaaSamples, v.aspectRatio, archive);
    t.window = secondsSince(t0);

    t0 = std::chrono::steady_clock::now();
    orbAddFont(32, 32, "fontti.pcx");
    orbAddRenderToTexture(512, 512, "render512_0");
    orbAddRenderToTexture(512, 512, "render512_1");
    orbAddRenderToTexture(512, 512, "render512_2");
    orbUploadTextures();
    requireScenePictures();
    t.textures = secondsSince(t0);

    t0 = std::chrono::steady_clock::now();
    g_renderTargets.init();  // also loads the GL entry points the chain needs
    g_shaderHolder.init();
    t.shaders = secondsSince(t0);

    t0 = std::chrono::steady_clock::now();
    // Made before the scenes, whose constructors draw from its generator: a
    // show started again in this process starts as the first one did.
    g_show.reset();
    g_show = std::make_unique<ShowState>();
    registerTimeline();
    orbInitEffects();
    // The scenes have picked their colours from the pictures; only the GL
    // textures are drawn from now on.
    orbReleaseImageData();
    t.geometry = secondsSince(t0);

    // A live show that starts late shows what a run from the start shows
    // there: the frames before its start are advanced first, on the grid a
    // headless run uses, and the clocks then go live.
    const OrbOptions& engineOptions = orbGetOptions();
    if (!engineOptions.headless && engineOptions.startMs > 0) {
        advanceShowTo(FramePlan(FrameRate{60, 1}, engineOptions.startMs));
        orbEndManualClock();
    }

    t0 = std::chrono::steady_clock::now();
    orbInitTimer();
    orbPlaySong(1);
    t.music = secondsSince(t0);
}

void logShowFailure() {
    try {
        throw;
    } catch (const char* text) {
        orbMsg("Exception: %s\n", text);
    } catch (const std::exception& e) {
        // Not the engine's way of failing, but a library may still throw one
        // (bad_alloc); report it the same way rather than abort without shut-down.
        orbMsg("Exception: %s\n", e.what());
    }
}

void shutDownShow() {
    g_renderTargets.release();
    g_shaderHolder.deinit();
    g_show.reset();
    orbSetGamma(0);
    orbShutDown();
}

int runShow(const LaunchOptions& options, const std::string& archive) {
    g_clearColour = Vector(0.0f, 0.0f, 0.0f);
    // What can be refused is refused before the dialog asks anything.
    if (!options.statsPath.empty()) {
        const std::string refusal = checkWritableFile(options.statsPath, "--stats");
        if (!refusal.empty()) {
            std::fprintf(stderr, "lumivarre: %s\n", refusal.c_str());
            return 1;
        }
    }
    if (options.display > 0) {
        const int displays = platformDisplayCount();
        if (options.display >= displays) {
            std::fprintf(stderr, "lumivarre: --display %d: there is no such display (this desktop has %d: 0..%d)\n",
                         options.display, displays, displays - 1);
            return 2;
        }
    }
    MainLoopState state;
    std::unique_ptr<LiveStats> stats;
    bool failed = false;
    try {
        ShowSettings settings;
        if (options.noDialog) {
            applyLaunchSettings(options);
        } else {
            runSetupDialog(options.display);
        }
        if (!settings.showConfirmed()) {
            state.quit = true;
        } else {
            OrbOptions engineOptions;
            engineOptions.vsync = options.vsync;
            engineOptions.audioOffsetMs = options.audioOffsetMs;
            engineOptions.startMs = options.startMs;
            engineOptions.display = options.display;
            engineOptions.iconPng = programIconPng();
            orbConfigure(engineOptions);
            platformInstallSignalHandlers();
            stats = std::make_unique<LiveStats>();
            startShow(archive.c_str());
            state.sound = settings.sound();
            state.stats = stats.get();
            state.statsOriginS = steadySeconds();
        }
        const MainLoopIo io = MainLoopIo::platform();
        while (!state.quit) mainLoopPass(state, io);
        if (stats && stats->frames() > 0) {
            orbMsg("%s", LiveStats::summaryLine(stats->summarise(orbGetRefreshRate())).c_str());
            std::string error;
            if (!options.statsPath.empty() && !stats->writeCsv(options.statsPath, error)) {
                orbMsg("lumivarre: %s\n", error.c_str());
                failed = true;
            }
        }
    } catch (...) {
        logShowFailure();
        failed = true;
    }
    shutDownShow();
    // A show that died of an exception must not look like a normal end.
    return failed ? 1 : static_cast<int>(state.message.wParam);
}
