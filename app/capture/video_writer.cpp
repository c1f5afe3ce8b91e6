// Frame sinks: ffmpeg videos and PNG folders, and the sound cut to the frames.
#include "app/capture/video_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/capture/ffmpeg_pipes.h"
#include "app/capture/png_image.h"
#include "app/system/child_process.h"
#include "app/system/files.h"
#include "engine/orbisane.h"
#include "toolkit/opening_volume.h"

namespace {

constexpr int kRate = 48000;

int16_t toPcm16(float v) {
    const float s = std::max(-1.0f, std::min(1.0f, v)) * 32767.0f;
    return static_cast<int16_t>(std::lrint(s));
}

}  // namespace

// ---------------------------------------------------------------------------
// >>sound
// ---------------------------------------------------------------------------

RangeAudio::RangeAudio(std::unique_ptr<OrbSongReader> song, int fromMs, double startTime, const FrameRate& rate)
    : song_(std::move(song)), piece_(new float[2 * kPiece]), fromSample_(static_cast<int64_t>(fromMs) * kRate / 1000),
      startTime_(startTime), rate_(rate) {
    // The reader renders the song from its start: let it get to the range
    // while the frames before it are warmed up.
    if (song_) song_->expect(fromSample_);
}

int64_t RangeAudio::samplesThroughFrame(int64_t k) const {
    // round((k + 1) * 48000 * den / num), in integers
    const int64_t n = (k + 1) * kRate * rate_.den;
    return (2 * n + rate_.num) / (2 * rate_.num);
}

void RangeAudio::render(int64_t first, int64_t count, int16_t* out) const {
    for (int64_t i = first; i < first + count; ++i) {
        const int64_t at = (i - first) % kPiece;
        if (at == 0) {
            const int64_t n = std::min(kPiece, first + count - i);
            if (song_) {
                song_->read(fromSample_ + i, n, piece_.get());
            } else {
                std::fill(piece_.get(), piece_.get() + 2 * n, 0.0f);
            }
        }
        float left = piece_[2 * at];
        float right = piece_[2 * at + 1];
        // The live show raises the volume as (t/9)^2 over its first seconds of
        // engine time; the recording must sound the same.
        const double t = startTime_ + static_cast<double>(i) / kRate;
        if (t < kOpeningVolumeUntilS) {
            const float volume = openingVolume(static_cast<float>(t));
            left *= volume;
            right *= volume;
        }
        *out++ = toPcm16(left);
        *out++ = toPcm16(right);
    }
}

bool writeWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(2);  // stereo
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    // WAV is little-endian, as is every machine this runs on.
    std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), f);
    const bool ok = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// >>output checks
// ---------------------------------------------------------------------------

OutputSpec describeOutput(const std::string& path, int width, int height, const FrameRate& rate, bool audio) {
    OutputSpec spec;
    spec.path = path;
    spec.width = width;
    spec.height = height;
    spec.rate = rate;
    spec.audio = audio;
    const std::string ext = lowerExtension(path);
    if (ext == "mp4" || ext == "mkv" || ext == "mov" || ext == "webm") {
        spec.kind = OutputKind::Video;
        spec.container = ext;
    }
    return spec;
}

std::string checkOutputOptions(const OutputSpec& spec) {
    // H.264 in 4:2:0 needs both sides even; VP9 pads odd sizes itself.
    if (spec.kind == OutputKind::Video && spec.container != "webm" && (spec.width % 2 || spec.height % 2)) {
        return "--render " + spec.path + ": H.264 video needs an even width and height, not " +
               std::to_string(spec.width) + "x" + std::to_string(spec.height) +
               " (choose an even --resolution, or a .webm file)";
    }
    return "";
}

std::string checkOutput(const OutputSpec& spec) {
    if (spec.kind == OutputKind::Video) {
        const std::string refusal = checkOutputOptions(spec);
        if (!refusal.empty()) return refusal;
        if (findOnPath("ffmpeg").empty()) {
            return "--render " + spec.path + ": ffmpeg was not found " + kProgramsFrom + " (" + kFfmpegInstall +
                   ", or render PNG frames into a folder)";
        }
        return checkWritableFile(spec.path, "--render");
    }
    return prepareFolder(spec.path, "--render", " (a video needs .mp4, .mkv, .mov or .webm)");
}

// ---------------------------------------------------------------------------
// >>png folder
// ---------------------------------------------------------------------------

namespace {

class PngFolderSink : public FrameSink {
public:
    PngFolderSink(const OutputSpec& spec, const RangeAudio* audio) : spec_(spec), audio_(audio) {}

    bool open(std::string& error) override {
        error = checkOutput(spec_);
        if (error.empty() && spec_.path.size() + 32 > sizeof(PathBuffer::text)) {
            error = "--render " + spec_.path + ": the folder's path is too long";
        }
        return error.empty();
    }

    // Compressing a frame takes about as long as drawing one: every core
    // compresses frames of its own.
    int workers() const override {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 1 ? static_cast<int>(std::min(cores, 8u)) : 1;
    }

    bool writeFrame(int64_t index, const uint8_t* rgba, std::string& error) override {
        PathBuffer name;
        std::snprintf(name.text, sizeof name.text, "%s/frame_%06lld.png", spec_.path.c_str(),
                      static_cast<long long>(spec_.firstFrameNumber + index));
        return writePngFrame(name.text, spec_.width, spec_.height, rgba, error);
    }

    bool close(int64_t frames, std::string& error) override {
        if (!audio_ || frames <= 0) return true;
        std::vector<int16_t> sound(static_cast<size_t>(2 * audio_->samplesThroughFrame(frames - 1)));
        audio_->render(0, static_cast<int64_t>(sound.size() / 2), sound.data());
        return writeWav(spec_.path + "/audio.wav", sound, error);
    }

private:
    struct PathBuffer {
        char text[4096 + 32];
    };
    OutputSpec spec_;
    const RangeAudio* audio_;
};

// ---------------------------------------------------------------------------
// >>ffmpeg
// ---------------------------------------------------------------------------

class FfmpegSink : public FrameSink {
public:
    FfmpegSink(const OutputSpec& spec, const RangeAudio* audio, int64_t totalFrames)
        : spec_(spec), audio_(spec.audio ? audio : nullptr),
          soundTotal_(audio_ && totalFrames > 0 ? audio_->samplesThroughFrame(totalFrames - 1) : 0) {}
    ~FfmpegSink() override {
        std::string ignored;
        if (ffmpeg_.started()) close(0, ignored);
    }

    bool open(std::string& error) override {
        error = checkOutput(spec_);
        if (!error.empty()) return false;
        const std::string ffmpeg = findOnPath("ffmpeg");
        ChildSetup setup;
        std::string soundInput;
        if (!pipes_.open(audio_ != nullptr, setup, soundInput, error)) return false;
        setup.ownGroup = true;
        const int rc = ffmpeg_.start(arguments(ffmpeg, soundInput), setup);
        pipes_.childStarted(&ffmpeg_);
        soundChunk_.reserve(2 * 4800);
        if (rc != 0) {
            error = "cannot start " + ffmpeg + ": " + ChildProcess::errorText(rc);
            return false;
        }
        return true;
    }

    bool writeFrame(int64_t, const uint8_t* rgba, std::string& error) override {
        const char* video = reinterpret_cast<const char*>(rgba);
        size_t videoLeft = static_cast<size_t>(spec_.width) * spec_.height * 4;
        // The sound may run a second ahead of the picture: enough that ffmpeg
        // never waits for it, little enough that an interrupted video ends its
        // sound close to its last frame.
        ++framesWritten_;
        if (audio_) soundAllowed_ = std::min(soundTotal_, audio_->samplesThroughFrame(framesWritten_ - 1) + kRate);
        if (!pump(video, videoLeft)) return failed(error);
        return true;
    }

    bool close(int64_t frames, std::string& error) override {
        if (!ffmpeg_.started()) {
            closePipes();
            return false;
        }
        // A finished run ends its sound with the last frame. An interrupted one
        // stops the sound where ffmpeg has taken it, a little past the picture.
        bool flushed = true;
        if (audio_ && frames > 0 && audio_->samplesThroughFrame(frames - 1) == soundTotal_) {
            size_t none = 0;
            flushed = pump(nullptr, none);
        }
        closePipes();
        const ChildEnd end = ffmpeg_.wait();
        if (flushed && end.exited && end.code == 0) return true;
        error = "ffmpeg could not write " + spec_.path + lastLogLine();
        return false;
    }

private:
    // ffmpeg's command line: raw frames on its stdin, raw sound on
    // `soundInput`, the encoder of the container and the piece's comment.
    std::vector<std::string> arguments(const std::string& ffmpeg, const std::string& soundInput) const {
        const std::string size = std::to_string(spec_.width) + "x" + std::to_string(spec_.height);
        const std::string rate = std::to_string(spec_.rate.num) + "/" + std::to_string(spec_.rate.den);
        const bool withSound = audio_ != nullptr;
        // The frames come as GL reads them fastest: RGBA, top row first.
        std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                         "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", size,
                                         "-framerate", rate, "-thread_queue_size", "64", "-i", "pipe:0"};
        if (withSound) {
            // Raw sound needs no probing; without these ffmpeg would read half a
            // minute of it before it takes a second frame.
            args.insert(args.end(), {"-f", "s16le", "-ar", "48000", "-ac", "2", "-probesize", "32",
                                     "-analyzeduration", "100000", "-thread_queue_size", "1024", "-i", soundInput, "-map", "0:v", "-map", "1:a"});
        }
        if (spec_.container == "webm") {
            const std::string crf = std::to_string(spec_.crf >= 0 ? spec_.crf : kDefaultVp9Crf);
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", crf, "-b:v", "0",
                                     "-deadline", "good", "-cpu-used", "4", "-row-mt", "1"});
            if (withSound) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
        } else {
            const std::string crf = std::to_string(spec_.crf >= 0 ? spec_.crf : kDefaultH264Crf);
            const std::string preset = spec_.preset.empty() ? kDefaultH264Preset : spec_.preset;
            args.insert(args.end(), {"-c:v", "libx264", "-preset", preset, "-crf", crf, "-pix_fmt", "yuv420p"});
            if (withSound) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
            if (spec_.container == "mp4" || spec_.container == "mov") args.insert(args.end(), {"-movflags", "+faststart"});
        }
        if (!spec_.comment.empty()) args.insert(args.end(), {"-metadata", "comment=" + spec_.comment});
        args.push_back(spec_.path);
        return args;
    }

    // Writes `videoLeft` bytes of `video`, and meanwhile as much of the sound
    // as its pipe takes (up to soundAllowed_). ffmpeg reads its two inputs in
    // an order of its own, so neither pipe may wait on the other. With no
    // video, writes the rest of the sound. False when ffmpeg went away.
    bool pump(const char* video, size_t& videoLeft) {
        using Channel = FfmpegPipes::Channel;
        if (video == nullptr) soundAllowed_ = soundTotal_;
        while (videoLeft > 0 || (video == nullptr && pipes_.isOpen(Channel::kSound))) {
            offerSound();
            if (videoLeft > 0 && !pipes_.busy(Channel::kVideo)) pipes_.offer(Channel::kVideo, video, videoLeft);
            if (!pipes_.busy(Channel::kVideo) && !pipes_.busy(Channel::kSound)) break;
            size_t taken[2];
            if (!pipes_.wait(taken)) return false;
            video += taken[Channel::kVideo];
            videoLeft -= taken[Channel::kVideo];
            soundChunkSent_ += taken[Channel::kSound];
        }
        return true;
    }

    // The next of the sound for its pipe, once the last has gone in; when all
    // of it is in, the end of that input (ffmpeg may wait for it before it
    // reads another frame).
    void offerSound() {
        using Channel = FfmpegPipes::Channel;
        if (!pipes_.isOpen(Channel::kSound) || pipes_.busy(Channel::kSound)) return;
        const size_t chunkBytes = soundChunk_.size() * sizeof(int16_t);
        if (soundChunkSent_ == chunkBytes && soundRendered_ < soundAllowed_) refillSound();
        if (!soundPending()) {
            pipes_.close(Channel::kSound);
            return;
        }
        const size_t size = soundChunk_.size() * sizeof(int16_t);
        if (soundChunkSent_ < size) {
            pipes_.offer(Channel::kSound, reinterpret_cast<const char*>(soundChunk_.data()) + soundChunkSent_,
                         size - soundChunkSent_);
        }
    }

    bool soundPending() const {
        return soundChunkSent_ < soundChunk_.size() * sizeof(int16_t) || soundRendered_ < soundTotal_;
    }

    // The next slice of the sound, rendered into the one reused buffer.
    void refillSound() {
        constexpr int64_t kChunk = 4800;  // 0.1 s
        const int64_t count = std::min(kChunk, soundAllowed_ - soundRendered_);
        soundChunk_.resize(static_cast<size_t>(2 * std::max<int64_t>(count, 0)));
        if (count > 0) audio_->render(soundRendered_, count, soundChunk_.data());
        soundRendered_ += std::max<int64_t>(count, 0);
        soundChunkSent_ = 0;
    }

    bool failed(std::string& error) {
        std::string ignored;
        closePipes();
        close(0, ignored);
        error = "ffmpeg stopped while writing " + spec_.path + lastLogLine();
        return false;
    }

    void closePipes() {
        pipes_.close(FfmpegPipes::kVideo);
        pipes_.close(FfmpegPipes::kSound);
    }

    // ffmpeg's last few lines (the cause often comes a line before the last),
    // on one line.
    std::string lastLogLine() const {
        const std::string text = pipes_.log();
        std::vector<std::string> lines;
        size_t begin = 0;
        while (begin < text.size()) {
            size_t end = text.find_first_of("\r\n", begin);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(begin, end - begin);
            while (!line.empty() && (line.back() == ' ' || line.back() == '-')) line.pop_back();
            if (!line.empty()) lines.push_back(line);
            begin = end + 1;
        }
        std::string out;
        for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
            out += (out.empty() ? ": " : " / ") + lines[i];
        }
        return out;
    }

    OutputSpec spec_;
    ChildProcess ffmpeg_;
    const RangeAudio* audio_;
    int64_t soundTotal_;  // stereo samples of the whole run
    int64_t soundRendered_ = 0;
    int64_t soundAllowed_ = 0;  // how far the sound may run ahead of the frames written
    int64_t framesWritten_ = 0;
    std::vector<int16_t> soundChunk_;
    size_t soundChunkSent_ = 0;  // bytes of soundChunk_ already in the pipe
    FfmpegPipes pipes_;
};

}  // namespace

std::unique_ptr<FrameSink> makeFrameSink(const OutputSpec& spec, const RangeAudio* audio, int64_t totalFrames) {
    if (!spec.audio) audio = nullptr;
    if (spec.kind == OutputKind::Video) return std::make_unique<FfmpegSink>(spec, audio, totalFrames);
    return std::make_unique<PngFolderSink>(spec, audio);
}
