// Headless screenshot and render: the live show's start-up and frame body on
// the offscreen driver, with the clocks set frame by frame.
#include "app/headless_driver.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <functional>

#include "app/frame_writer.h"
#include "app/png_image.h"
#include "app/progress_bar.h"
#include "app/render_pieces.h"
#include "app/show_settings.h"
#include "app/video_writer.h"
#include "engine/orbisane.h"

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
    return liveCode == 0 ? 1 : liveCode;
}

}  // namespace

void HeadlessShow::start(const LaunchOptions& options, const std::string& archive, StartupTimings* timings) {
    platformSetExitHook(exitCodeOfRefusal);
    OrbOptions engineOptions;
    engineOptions.headless = true;
    engineOptions.readsPicture = options.mode != RunMode::Bench;  // the benchmark only draws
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
// >>modes
// ---------------------------------------------------------------------------

namespace {

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }

// This program, for the processes of --jobs.
std::string programPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "lumivarre";
}

}  // namespace

int runRender(const LaunchOptions& options, const std::string& archive) {
    if (options.jobs > 1) return runRenderJobs(options, archive, programPath());
    const int64_t frames = options.fps.framesFor(options.toMs - options.fromMs);
    // A piece (--segment K/N) renders only its frames, numbered as in the
    // whole render. Its video has no sound and carries its description for
    // --join; in a folder, piece 1 writes the sound of the whole range.
    const bool isPiece = options.segments > 0;
    const PieceRange piece = isPiece ? pieceRange(frames, options.segment, options.segments) : PieceRange{0, frames};
    OutputSpec spec = describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    spec.crf = options.crf;
    spec.preset = options.preset;
    const bool rangeSound = isPiece && spec.audio && spec.kind == OutputKind::Frames && options.segment == 1;
    if (isPiece) {
        spec.audio = false;
        spec.firstFrameNumber = piece.first;
        if (spec.kind == OutputKind::Video) {
            PieceInfo info;
            info.k = options.segment;
            info.n = options.segments;
            info.first = piece.first;
            info.count = piece.count;
            info.frames = frames;
            info.fps = options.fps.text();
            info.fromMs = options.fromMs;
            info.toMs = options.toMs;
            info.width = options.width;
            info.height = options.height;
            info.aspect = options.aspectRatio;
            info.fsaa = options.fsaaSamples;
            info.sound = !options.mute;
            info.archive = archiveFingerprint(archive);
            info.version = LUMIVARRE_VERSION;
            spec.comment = describePiece(info);
        }
    }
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
        const RangeAudio audio(spec.audio || rangeSound ? orbOpenSongReader() : nullptr, options.fromMs, plan.startTime,
                               options.fps);

        std::unique_ptr<FrameSink> sink = makeFrameSink(spec, &audio, frames);
        std::string error;
        const bool showBar = options.progress || ::isatty(STDERR_FILENO);
        bool interrupted = !show.warmUp(plan);
        // A piece's start: the render's own frames before it, advanced alone.
        for (int64_t k = 0; !interrupted && k < piece.first; ++k) {
            interrupted = platformInterrupted();
            if (!interrupted) show.advanceFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k));
        }
        const bool opened = !interrupted && sink->open(error);
        bool ok = opened;
        ProgressBar bar(piece.count, showBar);
        int64_t written = 0;
        // Reading back, compressing and piping run on the writer's
        // threads while this one draws the next frames.
        std::unique_ptr<FrameWriter> writer;
        if (opened) writer = std::make_unique<FrameWriter>(*sink, static_cast<size_t>(show.width()) * show.height() * 4);

        // Whatever happened, what was written is finished off so it plays; a
        // video without a single frame is no video and is removed.
        std::string closeError;
        bool closed = false;
        auto finishOutput = [&] {
            if (writer) {
                // Every frame handed over is written before the file is closed.
                std::string writeError;
                if (!writer->finish(writeError) && ok) {
                    ok = false;
                    error = writeError;
                }
                written = writer->written();
                writer.reset();
            }
            if (opened && written > 0) {
                closed = sink->close(written, closeError);
                if (closed && rangeSound && written == piece.count) {
                    std::vector<int16_t> sound(static_cast<size_t>(2 * audio.samplesThroughFrame(frames - 1)));
                    audio.render(0, static_cast<int64_t>(sound.size() / 2), sound.data());
                    closed = writeWav(spec.path + "/audio.wav", sound, closeError);
                }
            } else if (opened) {
                sink->close(0, closeError);
                if (spec.kind == OutputKind::Video) ::unlink(spec.path.c_str());
            }
        };
        // After a failure inside a frame: what the output holds now.
        auto reportStopped = [&] {
            if (closed) {
                std::fprintf(stderr, "lumivarre: stopped after %lld of %lld frames; %s holds them\n",
                             static_cast<long long>(written), static_cast<long long>(piece.count), spec.path.c_str());
            } else {
                printError(written > 0 ? closeError + "; " + spec.path + " is incomplete"
                                       : "stopped before the first frame; nothing written");
            }
        };
        // A driver refusal inside a frame ends the process there, after this.
        if (opened) {
            show.finishBeforeExit([&] {
                bar.finish();
                finishOutput();
                reportStopped();
            });
        }
        std::string frameFailure;  // what a frame threw
        try {
            for (int64_t k = piece.first; ok && k < piece.first + piece.count; ++k) {
                if (platformInterrupted()) {
                    interrupted = true;
                    break;
                }
                show.drawFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k));
                uint8_t* buffer = writer->next();
                if (!buffer) break;  // a write failed; finishing says why
                show.readFrameRgba(buffer);
                writer->submit();
                show.present();
                bar.update(writer->written());
            }
        } catch (const char* text) {
            frameFailure = text;
        } catch (const std::exception& e) {
            frameFailure = e.what();
        }
        show.finishBeforeExit(nullptr);
        bar.finish();
        finishOutput();

        if (!frameFailure.empty()) {
            orbMsg("Exception: %s\n", frameFailure.c_str());
            reportStopped();
            exitCode = 1;
        } else if (!opened && !interrupted) {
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
                             static_cast<long long>(written), static_cast<long long>(piece.count),
                             spec.path.c_str());
            } else {
                printError("interrupted before the first frame; nothing written");
            }
            exitCode = kExitInterrupted;
        } else if (isPiece) {
            std::fprintf(stderr, "Wrote %s (piece %d of %d: frames %lld..%lld of %lld, %dx%d, %s fps%s)\n",
                         spec.path.c_str(), options.segment, options.segments, static_cast<long long>(piece.first),
                         static_cast<long long>(piece.first + written - 1), static_cast<long long>(frames), spec.width,
                         spec.height, options.fps.text().c_str(), rangeSound ? ", audio.wav of the whole range" : "");
        } else {
            std::fprintf(stderr, "Wrote %s (%lld frames, %dx%d, %s fps%s)\n", spec.path.c_str(),
                         static_cast<long long>(written), spec.width, spec.height, options.fps.text().c_str(),
                         spec.kind == OutputKind::Frames ? (spec.audio ? ", frames and audio.wav" : ", frames")
                                                         : (spec.audio ? ", with sound" : ", no sound"));
        }
    } catch (...) {
        logShowFailure();
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}
