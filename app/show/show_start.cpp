// Start-up, frame body and shut-down of the show, for every mode. Everything
// runs on the main thread, which owns the GL context.
#include "app/show/show_start.h"

#include "gl/draw.h"

#include <chrono>
#include <exception>
#include <memory>

#include "app/show/timeline.h"
#include "platform/platform.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"
#include "toolkit/show_state.h"

using VELMORA_ORBISANE::Vector;

namespace {

// The running show's own state, from startShow to shutDownShow.
std::unique_ptr<ShowState> g_show;

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The command line's display choices as the dialog would record them,
// confirming the show.
ShowSettingsValues launchSettings(const LaunchOptions& o) {
    ShowSettingsValues v;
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
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>configuration
// ---------------------------------------------------------------------------

ShowConfig showConfig(const LaunchOptions& options, const std::string& archive) {
    ShowConfig config;
    config.archive = archive;
    config.settings = launchSettings(options);
    config.engine.gl = options.gl;
    if (options.headless()) {
        config.engine.headless = true;
        config.engine.readsPicture = options.mode != RunMode::Bench;  // the benchmark only draws
        config.boxesToStderrOnly = true;
    } else {
        config.engine.vsync = options.vsync;
        config.engine.audioOffsetMs = options.audioOffsetMs;
        config.engine.startMs = options.startMs;
        config.engine.display = options.display;
    }
    return config;
}

// ---------------------------------------------------------------------------
// >>start-up and shut-down
// ---------------------------------------------------------------------------

void startShow(const ShowConfig& config, StartupTimings* timings) {
    StartupTimings local;
    StartupTimings& t = timings ? *timings : local;
    const ShowSettingsValues& v = config.settings;
    orbConfigure(config.engine);
    if (config.boxesToStderrOnly) platformSetBoxesToStderrOnly(true);

    auto t0 = std::chrono::steady_clock::now();
    orbInitEx(v.width, v.height, v.bitsPerPixel, v.fullscreen, v.sound, v.alwaysOnTop, v.secondWindowFlag,
              v.fsaaSamples, v.aspectRatio, config.archive.c_str());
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
    if (!config.engine.headless && config.engine.startMs > 0) {
        advanceShowTo(FramePlan(FrameRate{60, 1}, config.engine.startMs));
        orbEndManualClock();
    }

    t0 = std::chrono::steady_clock::now();
    orbInitTimer();
    orbPlaySong(1);
    t.music = secondsSince(t0);
}

void shutDownShow() {
    g_renderTargets.release();
    g_shaderHolder.deinit();
    g_show.reset();
    orbSetGamma(0);
    orbShutDown();
}

void logShowFailure() {
    try {
        throw;
    } catch (const char* text) {
        logShowFailure(std::string(text));
    } catch (const std::exception& e) {
        // Not the engine's way of failing, but a library may still throw one
        // (bad_alloc); report it the same way rather than abort without shut-down.
        logShowFailure(std::string(e.what()));
    }
}

// The program's name, as every other error line has it: the user reads a
// failure, not how the code passed it on.
void logShowFailure(const std::string& text) { orbMsg("lumivarre: %s\n", text.c_str()); }

// ---------------------------------------------------------------------------
// >>frame body
// ---------------------------------------------------------------------------

Vector showClearColour() { return Vector(0.0f, 0.0f, 0.0f); }

void drawShowFrame() {
    orbUpdateTimer();
    orbAdvance();
    const Vector clear = showClearColour();
    gxClearColor(clear.x, clear.y, clear.z, 0.0f);
    gxClear(GX_COLOR_BUFFER_BIT | GX_DEPTH_BUFFER_BIT);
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
