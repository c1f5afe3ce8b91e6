// Headless screenshot and render: the live show's start-up and frame body on
// the offscreen driver, with the clocks set frame by frame.
#include "app/headless_driver.h"

#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/png_image.h"
#include "app/progress_bar.h"
#include "app/show_settings.h"
#include "app/video_writer.h"
#include "engine/orbisane.h"

#ifndef GL_RASTERIZER_DISCARD
#define GL_RASTERIZER_DISCARD 0x8C89
#endif

// ---------------------------------------------------------------------------
// >>headless show
// ---------------------------------------------------------------------------

void HeadlessShow::start(const LaunchOptions& options, const std::string& archive, StartupTimings* timings) {
    OrbOptions engineOptions;
    engineOptions.headless = true;
    orbConfigure(engineOptions);
    platformSetBoxesToStderrOnly(true);
    platformInstallSignalHandlers();
    ShowSettings settings;
    applyLaunchSettings(options);
    started_ = true;
    startShow(archive.c_str(), timings);
    width_ = orbGetWindowWidth();
    height_ = orbGetWindowHeight();
}

void HeadlessShow::drawFrame(int positionMs, double timeS, double deltaS, bool visible) {
    orbSetManualClock(positionMs, static_cast<float>(timeS), static_cast<float>(deltaS));
    // Discarding rasterisation keeps every scene's logic and GL state changes
    // while skipping the pixel work of a frame nobody sees.
    if (!visible) glEnable(GL_RASTERIZER_DISCARD);
    drawShowFrame();
    if (!visible) glDisable(GL_RASTERIZER_DISCARD);
}

bool HeadlessShow::warmUp(const FramePlan& plan) {
    for (int64_t j = 0; j < plan.warmupFrames; ++j) {
        if (platformInterrupted()) return false;
        drawFrame(static_cast<int>(plan.rate.frameOffsetMs(j)), plan.rate.frameTime(j), plan.rate.frameTime(1), false);
    }
    return true;
}

void HeadlessShow::readFrame(std::vector<uint8_t>& rgb) {
    rgb.resize(static_cast<size_t>(width_) * 3 * height_);
    orbReadPicture(rgb.data());
}

void HeadlessShow::present() {
    orbPresent();
    platformSwapBuffers(orbGetHDC());
}

void HeadlessShow::stop() {
    if (!started_) return;
    started_ = false;
    shutDownShow();
}

// ---------------------------------------------------------------------------
// >>modes
// ---------------------------------------------------------------------------

namespace {

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }

}  // namespace

int runScreenshot(const LaunchOptions& options, const std::string& archive) {
    // A screenshot is almost all warm-up: thousands of frames whose pixels are
    // discarded. llvmpipe's rasteriser threads only add hand-offs there, and
    // they do not change a pixel of the one frame drawn, so render on this
    // thread (unless the user chose otherwise).
    ::setenv("LP_NUM_THREADS", "0", 0);
    const std::string refusal = checkWritableFile(options.outputPath, "--output");
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }
    HeadlessShow show;
    int exitCode = 0;
    try {
        show.start(options, archive);
        const FramePlan plan(options.fps, options.screenshotMs);
        if (!show.warmUp(plan)) {
            printError("interrupted; no screenshot written");
            exitCode = kExitInterrupted;
        } else {
            show.drawFrame(plan.positionOf(0), plan.timeOf(0), plan.deltaOf(0), true);
            std::vector<uint8_t> rgb;
            show.readFrame(rgb);
            show.present();
            std::string error;
            if (!writePngRgb(options.outputPath, show.width(), show.height(), rgb.data(), error)) {
                printError(error);
                exitCode = 1;
            }
        }
    } catch (const char* text) {
        orbMsg("Exception: %s\n", text);
        exitCode = 1;
    } catch (const std::exception& e) {
        orbMsg("Exception: %s\n", e.what());
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}

int runRender(const LaunchOptions& options, const std::string& archive) {
    const OutputSpec spec =
        describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    // Refuse what cannot work before the engine spends any time.
    const std::string refusal = checkOutput(spec);
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }

    HeadlessShow show;
    int exitCode = 0;
    try {
        show.start(options, archive);
        if (show.width() != spec.width || show.height() != spec.height) {
            throw "the offscreen window does not have the requested size";
        }
        const FramePlan plan(options.fps, options.fromMs);
        const int64_t frames = options.fps.framesFor(options.toMs - options.fromMs);
        int64_t songFrames = 0;
        const float* song = orbGetSongPcm(&songFrames);
        const RangeAudio audio(song, songFrames, options.fromMs, plan.startTime, options.fps);

        std::unique_ptr<FrameSink> sink = makeFrameSink(spec, &audio, frames);
        std::string error;
        const bool showBar = options.progress || ::isatty(STDERR_FILENO);
        bool interrupted = !show.warmUp(plan);
        const bool opened = !interrupted && sink->open(error);
        bool ok = opened;
        ProgressBar bar(frames, showBar);
        std::vector<uint8_t> rgb;
        int64_t written = 0;
        for (int64_t k = 0; ok && k < frames; ++k) {
            if (platformInterrupted()) {
                interrupted = true;
                break;
            }
            show.drawFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k), true);
            show.readFrame(rgb);
            show.present();
            ok = sink->writeFrame(rgb.data(), error);
            if (ok) bar.update(++written);
        }
        bar.finish();

        // Whatever happened, what was written is finished off so it plays; a
        // video without a single frame is no video and is removed.
        std::string closeError;
        bool closed = false;
        if (opened && written > 0) {
            closed = sink->close(written, closeError);
        } else if (opened) {
            sink->close(0, closeError);
            if (spec.kind == OutputKind::Video) ::unlink(spec.path.c_str());
        }

        if (!opened && !interrupted) {
            printError(error);
            exitCode = 1;
        } else if (!ok && opened) {
            printError(error + (written > 0 ? "; " + spec.path + " is incomplete" : ""));
            exitCode = 1;
        } else if (written > 0 && !closed) {
            printError(closeError + "; " + spec.path + " is incomplete");
            exitCode = 1;
        } else if (interrupted) {
            if (written > 0) {
                std::fprintf(stderr, "lumivarre: interrupted after %lld of %lld frames; %s holds them\n",
                             static_cast<long long>(written), static_cast<long long>(frames), spec.path.c_str());
            } else {
                printError("interrupted before the first frame; nothing written");
            }
            exitCode = kExitInterrupted;
        } else {
            std::fprintf(stderr, "Wrote %s (%lld frames, %dx%d, %s fps%s)\n", spec.path.c_str(),
                         static_cast<long long>(written), spec.width, spec.height, options.fps.text().c_str(),
                         spec.kind == OutputKind::Frames ? (spec.audio ? ", frames and audio.wav" : ", frames")
                                                         : (spec.audio ? ", with sound" : ", no sound"));
        }
    } catch (const char* text) {
        orbMsg("Exception: %s\n", text);
        exitCode = 1;
    } catch (const std::exception& e) {
        orbMsg("Exception: %s\n", e.what());
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}
