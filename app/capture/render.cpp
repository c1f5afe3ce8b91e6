// The render mode: frames drawn on the grid, read back and handed to the
// frame writer's threads, then the output finished so that it plays.
#include "app/capture/render.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/capture/frame_writer.h"
#include "app/capture/headless_run.h"
#include "app/capture/progress_bar.h"
#include "app/capture/render_pieces.h"
#include "app/capture/video_writer.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/system/files.h"
#include "engine/orbisane.h"

namespace {

// What the output is: the video or folder, and for a piece (--segment K/N)
// its frames, numbered as in the whole render. A piece's video has no sound
// and carries its description for --join; in a folder, piece 1 writes the
// sound of the whole range.
struct RenderTarget {
    int64_t frames = 0;  // of the whole render
    PieceRange piece;    // the frames this run writes
    bool isPiece = false;
    bool rangeSound = false;  // audio.wav of the whole range beside a piece's frames
    OutputSpec spec;
};

RenderTarget renderTarget(const LaunchOptions& options, const std::string& archive) {
    RenderTarget t;
    t.frames = options.fps.framesFor(options.toMs - options.fromMs);
    t.isPiece = options.segments > 0;
    t.piece = t.isPiece ? pieceRange(t.frames, options.segment, options.segments) : PieceRange{0, t.frames};
    t.spec = describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    t.spec.crf = options.crf;
    t.spec.preset = options.preset;
    t.rangeSound = t.isPiece && t.spec.audio && t.spec.kind == OutputKind::Frames && options.segment == 1;
    if (t.isPiece) {
        t.spec.audio = false;
        t.spec.firstFrameNumber = t.piece.first;
        if (t.spec.kind == OutputKind::Video) {
            PieceInfo info = pieceOfOptions(options);
            info.first = t.piece.first;
            info.count = t.piece.count;
            info.frames = t.frames;
            info.archive = archiveFingerprint(archive);
            t.spec.comment = describePiece(info);
        }
    }
    return t;
}

class RenderMode : public CaptureMode {
public:
    RenderMode(const LaunchOptions& options, const std::string& archive)
        : options_(options), target_(renderTarget(options, archive)), plan_(options.fps, options.fromMs) {}

    // Refuse what cannot work before the engine spends any time.
    std::string refusal() override { return checkOutput(target_.spec); }

    void started(HeadlessShow& show) override {
        audio_ = std::make_unique<RangeAudio>(target_.spec.audio || target_.rangeSound ? orbOpenSongReader() : nullptr,
                                              options_.fromMs, plan_.startTime, options_.fps);
        sink_ = makeFrameSink(target_.spec, audio_.get(), target_.frames);
        frameBytes_ = static_cast<size_t>(show.width()) * show.height() * 4;
    }

    // Warm-up, then a piece's start (the render's own frames before it,
    // advanced alone), then its frames, drawn. The output opens just before
    // the first of them.
    bool next(CaptureStep& step) override {
        if (warmUpStep(plan_, warmedUp_, step)) return true;
        const int64_t k = k_++;
        if (k < target_.piece.first) {
            step.kind = CaptureStep::Advance;
            step.k = k;
            return true;
        }
        if (k == target_.piece.first && !openOutput()) return false;
        step.kind = CaptureStep::Draw;
        step.k = k;
        return k < target_.piece.first + target_.piece.count;
    }

    // Reading back, compressing and piping run on the writer's threads
    // while this one draws the next frames.
    bool drawn(HeadlessShow& show, const CaptureStep&) override {
        uint8_t* buffer = writer_->next();
        if (!buffer) return false;  // a write failed; finishing says why
        show.readFrameRgba(buffer);
        writer_->submit();
        return true;
    }

    bool presented(const CaptureStep&) override {
        bar_->update(writer_->written());
        return true;
    }

    void stoppedInsideFrame() override {
        if (!opened_) return;
        finishOutput();
        finishBar();
        reportStopped();
    }

    int finish(const CaptureOutcome& outcome) override {
        finishOutput();
        finishBar();
        if (outcome.failed) {
            logShowFailure(outcome.failure);
            reportStopped();
            return kExitFailure;
        }
        return report(outcome.interrupted);
    }

private:
    bool openOutput() {
        opened_ = sink_->open(error_);
        ok_ = opened_;
        bar_.emplace(target_.piece.count, options_.progress || stderrIsTerminal());
        if (opened_) writer_ = std::make_unique<FrameWriter>(*sink_, frameBytes_);
        return opened_;
    }

    // The bar's last word is what the file holds: every frame handed over is
    // counted once the writer has finished them.
    void finishBar() {
        if (!bar_) return;
        if (written_ > 0) bar_->update(written_);
        bar_->finish();
    }

    // Whatever happened, what was written is finished off so it plays; a
    // video without a single frame is no video and is removed.
    void finishOutput() {
        if (writer_) {
            // Every frame handed over is written before the file is closed.
            std::string writeError;
            if (!writer_->finish(writeError) && ok_) {
                ok_ = false;
                error_ = writeError;
            }
            written_ = writer_->written();
            writer_.reset();
        }
        if (opened_ && written_ > 0) {
            closed_ = sink_->close(written_, closeError_);
            if (closed_ && target_.rangeSound && written_ == target_.piece.count) {
                std::vector<int16_t> sound(static_cast<size_t>(2 * audio_->samplesThroughFrame(target_.frames - 1)));
                audio_->render(0, static_cast<int64_t>(sound.size() / 2), sound.data());
                closed_ = writeWav(target_.spec.path + "/audio.wav", sound, closeError_);
            }
        } else if (opened_) {
            sink_->close(0, closeError_);
            if (target_.spec.kind == OutputKind::Video) ::unlink(target_.spec.path.c_str());
        }
    }

    // After a failure inside a frame: what the output holds now.
    void reportStopped() const {
        if (closed_) {
            std::fprintf(stderr, "lumivarre: stopped after %lld of %lld frames; %s holds them\n",
                         static_cast<long long>(written_), static_cast<long long>(target_.piece.count),
                         target_.spec.path.c_str());
        } else {
            printError(written_ > 0 ? closeError_ + "; " + target_.spec.path + " is incomplete"
                                    : "stopped before the first frame; nothing written");
        }
    }

    int report(bool interrupted) const {
        const OutputSpec& spec = target_.spec;
        if (!opened_ && !interrupted) {
            printError(error_);
            return kExitFailure;
        }
        if (!ok_ && opened_) {
            printError(error_ + (written_ > 0 ? "; " + spec.path + " is incomplete" : ""));
            return kExitFailure;
        }
        if (written_ > 0 && !closed_) {
            printError(closeError_ + "; " + spec.path + " is incomplete");
            return kExitFailure;
        }
        if (interrupted) {
            if (written_ > 0) {
                std::fprintf(stderr, "lumivarre: interrupted after %lld of %lld frames; %s holds them\n",
                             static_cast<long long>(written_), static_cast<long long>(target_.piece.count),
                             spec.path.c_str());
            } else {
                printError("interrupted before the first frame; nothing written");
            }
            return kExitInterrupted;
        }
        if (target_.isPiece) {
            std::fprintf(stderr, "Wrote %s (piece %d of %d: frames %lld..%lld of %lld, %dx%d, %s fps%s)\n",
                         spec.path.c_str(), options_.segment, options_.segments,
                         static_cast<long long>(target_.piece.first),
                         static_cast<long long>(target_.piece.first + written_ - 1),
                         static_cast<long long>(target_.frames), spec.width, spec.height,
                         options_.fps.text().c_str(), target_.rangeSound ? ", audio.wav of the whole range" : "");
        } else {
            std::fprintf(stderr, "Wrote %s (%lld frames, %dx%d, %s fps%s)\n", spec.path.c_str(),
                         static_cast<long long>(written_), spec.width, spec.height, options_.fps.text().c_str(),
                         spec.kind == OutputKind::Frames ? (spec.audio ? ", frames and audio.wav" : ", frames")
                                                         : (spec.audio ? ", with sound" : ", no sound"));
        }
        return kExitDone;
    }

    const LaunchOptions& options_;
    const RenderTarget target_;
    const FramePlan plan_;
    std::optional<ProgressBar> bar_;  // from the output's opening on
    std::unique_ptr<RangeAudio> audio_;
    std::unique_ptr<FrameSink> sink_;
    std::unique_ptr<FrameWriter> writer_;
    size_t frameBytes_ = 0;
    bool warmedUp_ = false;
    int64_t k_ = 0;  // the next frame of the plan
    bool opened_ = false;
    bool ok_ = false;
    bool closed_ = false;
    int64_t written_ = 0;
    std::string error_;
    std::string closeError_;
};

}  // namespace

int runRender(const LaunchOptions& options, const std::string& archive) {
    if (options.jobs > 1) {
        const std::string program = programPath();
        return runRenderJobs(options, archive, program.empty() ? "lumivarre" : program);
    }
    RenderMode mode(options, archive);
    return runCapture(options, archive, mode);
}

int runCheck(const LaunchOptions& options) {
    if (options.mode != RunMode::Render) {
        std::printf("lumivarre: the options are fine\n");
        return kExitDone;
    }
    const OutputSpec spec = describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    const std::string refusal = checkOutputOptions(spec);
    if (!refusal.empty()) {
        printError(refusal);
        return kExitBadCommandLine;
    }
    const int64_t frames = options.fps.framesFor(options.toMs - options.fromMs);
    std::printf("lumivarre: --render %s: %lld frames at %s fps from %d to %d ms, %dx%d", options.renderPath.c_str(),
                static_cast<long long>(frames), options.fps.text().c_str(), options.fromMs, options.toMs,
                options.width, options.height);
    if (options.segments > 0) {
        const PieceRange r = pieceRange(frames, options.segment, options.segments);
        std::printf(", piece %d of %d: frames %lld..%lld", options.segment, options.segments,
                    static_cast<long long>(r.first), static_cast<long long>(r.first + r.count - 1));
    }
    if (options.jobs > 1) std::printf(", %d pieces side by side", options.jobs);
    std::printf("\n");
    return kExitDone;
}
