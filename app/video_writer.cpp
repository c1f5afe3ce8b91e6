// Frame sinks: ffmpeg videos and PNG folders, and the sound cut to the frames.
#include "app/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/png_image.h"
#include "engine/orbisane.h"
#include "toolkit/easing.h"

// The parent's environment, passed unchanged to ffmpeg by posix_spawn.
extern char** environ;

namespace {

// The one sample rate used throughout: the song's frame rate, the WAV header and ffmpeg's "-ar"
// value.
constexpr int kRate = 48000;

// Only a dot after the last '/' counts, lowercased: "out/Clip.MP4" gives "mp4", while "a.b/clip"
// and "clip" give "".
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// "a" gives ".", "/a" gives "/" and "x/y/z" gives "x/y"; "x/" gives "x".
std::string parentDir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// mkdir -p; false with errno set on failure.
bool makeDirs(const std::string& path) {
    // An empty path, or one that is already a folder, needs nothing done.
    if (path.empty() || isDir(path)) return true;
    const std::string parent = parentDir(path);
    // The recursion stops at "." or "/", whose parent is themselves.
    if (parent != path && !makeDirs(parent)) return false;
    // EEXIST is let through so that a folder made meanwhile by someone else still counts. The
    // isDir check then catches a file in the way: "file/sub" fails at "file" with errno EEXIST.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return isDir(path);
}

// Loops over short writes, which are normal on pipes, and restarts after EINTR. With SIGPIPE
// ignored, a reader that has gone away shows up as a false return with errno EPIPE.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Clamped to [-1, 1] before scaling, so an overdriven sample saturates instead of wrapping. The
// output spans -32767 to 32767, and lrint rounds halves to even: 0.5 becomes 16383.5 and then
// 16384.
int16_t toPcm16(float v) {
    const float s = std::max(-1.0f, std::min(1.0f, v)) * 32767.0f;
    return static_cast<int16_t>(std::lrint(s));
}

}  // namespace

// ---------------------------------------------------------------------------
// >>sound
// ---------------------------------------------------------------------------

RangeAudio::RangeAudio(const float* songPcm, int64_t songFrames, int fromMs, double startTime, const FrameRate& rate)
    : song_(songPcm), songFrames_(songFrames), fromSample_(static_cast<int64_t>(fromMs) * kRate / 1000),
      startTime_(startTime), rate_(rate) {}

// Returns the song sample that begins the frame after frame k, so a frame's audio runs up to the
// next boundary. At 60/1 fps, k=0 gives (96000+60)/120 = 800. At 30000/1001, k=0 gives n=48048000,
// and (96096000+30000)/60000 = 1602 (1601.6 rounded).
int64_t RangeAudio::sampleIndexAfterFrame(int64_t k) const {
    // round((k + 1) * 48000 * den / num), in integers
    const int64_t n = (k + 1) * kRate * rate_.den;
    return (2 * n + rate_.num) / (2 * rate_.num);
}

void RangeAudio::samplesForFrame(int64_t k, std::vector<int16_t>& out) const {
    out.clear();
    // Boundaries are rounded from absolute positions rather than built from per-frame counts, so
    // frames get 1601 or 1602 samples in turn and never drift from the video.
    appendRange(k == 0 ? 0 : sampleIndexAfterFrame(k - 1), sampleIndexAfterFrame(k), out);
}

void RangeAudio::appendRange(int64_t first, int64_t last, std::vector<int16_t>& out) const {
    for (int64_t i = first; i < last; ++i) {
        const int64_t s = fromSample_ + i;
        float left = 0.0f, right = 0.0f;
        // Samples before the song starts (a negative index) or after its end become silence, as
        // does a null song.
        if (song_ && s >= 0 && s < songFrames_) {
            left = song_[2 * s];
            right = song_[2 * s + 1];
        }
        // The live show raises the volume as (t/9)^2 over its first seconds of
        // engine time; the recording must sound the same.
        const double t = startTime_ + static_cast<double>(i) / kRate;
        // Past 10 seconds the gain is left out entirely, so later samples pass through unchanged.
        if (t < 10.0) {
            const float ramp = linearRamp(static_cast<float>(t), 0.0f, 9.0f);
            left *= ramp * ramp;
            right *= ramp * ramp;
        }
        out.push_back(toPcm16(left));
        out.push_back(toPcm16(right));
    }
}

// Writes a 44-byte header and then the interleaved stereo samples as they are.
bool writeWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    // Helpers that store integers least significant byte first, as the RIFF format requires,
    // whatever the host order.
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
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the sample data.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(2);  // stereo
    u32(kRate);
    // Byte rate 48000 × 4 = 192000, since each stereo frame is 2 channels × 2 bytes, which is also
    // the block align of 4 on the next line.
    u32(kRate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    // WAV is little-endian, as is every machine this runs on.
    std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), f);
    // fwrite results are not checked one by one; the stream's error flag and fclose's result cover
    // every write, including data still buffered at close.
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
    // The match is case-insensitive through lowerExtension. Any other extension keeps OutputSpec's
    // initial kind, and makeFrameSink sends anything but Video to the PNG folder sink.
    if (ext == "mp4" || ext == "mkv" || ext == "mov" || ext == "webm") {
        spec.kind = OutputKind::Video;
        spec.container = ext;
    }
    return spec;
}

std::string findFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
        const std::string candidate = dir + "/ffmpeg";
        // X_OK also holds for a searchable folder, so folders are ruled out separately.
        if (::access(candidate.c_str(), X_OK) == 0 && !isDir(candidate)) return candidate;
        begin = end + 1;
    }
    return "";
}

std::string checkOutput(const OutputSpec& spec) {
    if (spec.kind == OutputKind::Video) {
        // H.264 in 4:2:0 needs both sides even; VP9 pads odd sizes itself.
        if (spec.container != "webm" && (spec.width % 2 || spec.height % 2)) {
            return "--render " + spec.path + ": H.264 video needs an even width and height, not " +
                   std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                   " (choose an even --resolution, or a .webm file)";
        }
        // Checked before any file tests, so a missing ffmpeg is reported even when the path itself
        // is fine.
        if (findFfmpeg().empty()) {
            return "--render " + spec.path + ": ffmpeg was not found on PATH (install the ffmpeg package, "
                   "or render PNG frames into a folder)";
        }
        if (isDir(spec.path)) return "--render " + spec.path + ": is a folder, not a video file";
        const std::string dir = parentDir(spec.path);
        if (!isDir(dir)) return "--render " + spec.path + ": the folder " + dir + " does not exist";
        // The folder must be writable for ffmpeg to create or replace the file there.
        if (::access(dir.c_str(), W_OK) != 0) return "--render " + spec.path + ": the folder " + dir + " is not writable";
        // An existing file must itself be writable, since ffmpeg's "-y" overwrites it.
        if (exists(spec.path) && ::access(spec.path.c_str(), W_OK) != 0) {
            return "--render " + spec.path + ": the file is not writable";
        }
        return "";
    }
    // A folder output must not be a file; the message points to the video extensions in case a
    // video was meant.
    if (exists(spec.path) && !isDir(spec.path)) {
        return "--render " + spec.path + ": exists and is not a folder (a video needs .mp4, .mkv, .mov or .webm)";
    }
    // Creates the folder and its parents, so a new path such as "frames/run1" works.
    if (!makeDirs(spec.path)) return "--render " + spec.path + ": cannot create the folder: " + std::strerror(errno);
    if (::access(spec.path.c_str(), W_OK) != 0) return "--render " + spec.path + ": the folder is not writable";
    return "";
}

// ---------------------------------------------------------------------------
// >>png folder
// ---------------------------------------------------------------------------

namespace {

class PngFolderSink : public FrameSink {
public:
    explicit PngFolderSink(const OutputSpec& spec) : spec_(spec) {}

    // name_ is sized once here: "/frame_" plus up to 19 digits plus ".png" and a NUL fits in the
    // 32 spare bytes, so the frames need no further allocation.
    bool open(std::string& error) override {
        error = checkOutput(spec_);
        name_.resize(spec_.path.size() + 32);
        return error.empty();
    }

    bool writeFrame(const uint8_t* rgb, const std::vector<int16_t>& sound, std::string& error) override {
        // snprintf writes a NUL after the name; the spare bytes after it are never read, because
        // only c_str() is passed on.
        std::snprintf(&name_[0], name_.size(), "%s/frame_%06lld.png", spec_.path.c_str(),
                      static_cast<long long>(frames_));
        if (!writePngRgb(name_.c_str(), spec_.width, spec_.height, rgb, error)) return false;
        // Counted only after a successful write, so a failed frame's number is used again if
        // writing goes on.
        ++frames_;
        // Sound for the whole run is kept in memory and written once at close, in frame order.
        if (spec_.audio) sound_.insert(sound_.end(), sound.begin(), sound.end());
        return true;
    }

    bool close(std::string& error) override {
        // Without audio there is nothing to finish, since each PNG is complete once written.
        if (!spec_.audio) return true;
        return writeWav(spec_.path + "/audio.wav", sound_, error);
    }

private:
    // A copy of the spec, so the sink does not depend on the caller's spec staying alive.
    OutputSpec spec_;
    std::string name_;
    int64_t frames_ = 0;
    std::vector<int16_t> sound_;
};

// ---------------------------------------------------------------------------
// >>ffmpeg
// ---------------------------------------------------------------------------

class FfmpegSink : public FrameSink {
public:
    explicit FfmpegSink(const OutputSpec& spec) : spec_(spec) {}
    // A sink destroyed while ffmpeg still runs closes its pipes and waits for it, so no child is
    // left unreaped.
    ~FfmpegSink() override {
        std::string ignored;
        if (pid_ > 0) close(ignored);
        if (logFd_ >= 0) ::close(logFd_);
    }

    bool open(std::string& error) override {
        error = checkOutput(spec_);
        if (!error.empty()) return false;
        const std::string ffmpeg = findFfmpeg();

        // ffmpeg's own messages go to an unlinked file, shown only when it fails,
        // so they never tear the progress bar.
        char logName[] = "/tmp/lumivarre-ffmpeg-XXXXXX";
        // The log is unlinked right after creation, so it disappears with its last descriptor,
        // whether closed here or when the process ends.
        logFd_ = ::mkstemp(logName);
        if (logFd_ < 0) {
            error = std::string("cannot create a temporary file: ") + std::strerror(errno);
            return false;
        }
        ::unlink(logName);

        int videoPipe[2], audioPipe[2] = {-1, -1};
        // O_CLOEXEC keeps the write ends out of ffmpeg. The dup2 to fds 0 and 3 clears that flag
        // on the copies, so ffmpeg keeps only its read ends, and closing our write ends is what
        // gives it end of file.
        if (::pipe2(videoPipe, O_CLOEXEC) != 0 || (spec_.audio && ::pipe2(audioPipe, O_CLOEXEC) != 0)) {
            error = std::string("cannot create a pipe: ") + std::strerror(errno);
            return false;
        }

        const std::string size = std::to_string(spec_.width) + "x" + std::to_string(spec_.height);
        const std::string rate = std::to_string(spec_.rate.num) + "/" + std::to_string(spec_.rate.den);
        // "-y" overwrites an existing file, and the raw RGB frames arrive on stdin at the size and
        // rate given.
        std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                         "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                         "-framerate", rate, "-thread_queue_size", "64", "-i", "pipe:0"};
        if (spec_.audio) {
            // The sound is the second input, on fd 3, and the maps take the video from input 0 and
            // the audio from input 1.
            args.insert(args.end(), {"-f", "s16le", "-ar", "48000", "-ac", "2", "-thread_queue_size", "1024",
                                     "-i", "pipe:3", "-map", "0:v", "-map", "1:a"});
        }
        if (spec_.container == "webm") {
            // A "-crf" with "-b:v 0" asks VP9 for constant quality with no bitrate target.
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "30", "-b:v", "0",
                                     "-deadline", "good", "-cpu-used", "4", "-row-mt", "1"});
            if (spec_.audio) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
        } else {
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p"});
            if (spec_.audio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
            // faststart moves the index to the front of the file once it is written, and applies
            // only to mp4 and mov, not mkv.
            if (spec_.container == "mp4" || spec_.container == "mov") args.insert(args.end(), {"-movflags", "+faststart"});
        }
        args.push_back(spec_.path);

        std::vector<char*> argv;
        // The pointers point into args, which outlives the posix_spawn call below.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, videoPipe[0], 0);
        if (spec_.audio) posix_spawn_file_actions_adddup2(&actions, audioPipe[0], 3);
        // stdout and stderr both go to the unlinked log, which lastLogLine reads back.
        posix_spawn_file_actions_adddup2(&actions, logFd_, 1);
        posix_spawn_file_actions_adddup2(&actions, logFd_, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group: Ctrl-C in the terminal reaches only us, and we
        // end the video cleanly by closing its input.
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        // The parent ignores SIGPIPE after the first spawn, and an ignored signal carries over to
        // a spawned child; listing SIGPIPE here resets it to the default in ffmpeg, together with
        // SIGINT and SIGTERM.
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        const int rc = posix_spawn(&pid_, ffmpeg.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(videoPipe[0]);
        if (spec_.audio) ::close(audioPipe[0]);
        video_ = videoPipe[1];
        audio_ = audioPipe[1];
        if (rc != 0) {
            pid_ = -1;
            error = "cannot start " + ffmpeg + ": " + std::strerror(rc);
            return false;
        }
        // A dead ffmpeg must show up as a write error, not kill us.
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }

    bool writeFrame(const uint8_t* rgb, const std::vector<int16_t>& sound, std::string& error) override {
        // Sound first: ffmpeg reads both pipes in their own threads and takes
        // the earlier timestamp, so this order never leaves it waiting on us.
        if (audio_ >= 0 && !writeAll(audio_, sound.data(), sound.size() * sizeof(int16_t))) return failed(error);
        // width × height × 3 bytes of rgb24: 1920x1080 is 6220800 bytes a frame.
        if (!writeAll(video_, rgb, static_cast<size_t>(spec_.width) * spec_.height * 3)) return failed(error);
        return true;
    }

    bool close(std::string& error) override {
        // Closing the pipes first gives ffmpeg end of file, so it finishes the file and exits;
        // waiting before that would never end.
        closePipes();
        // A pid of 0 or less means ffmpeg was never started or has already been reaped, so a
        // second close does nothing.
        if (pid_ <= 0) return false;
        int status = 0;
        // Retries only when a signal interrupts the wait.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        // Only a normal exit with status 0 counts as success; a signal or a nonzero exit adds
        // ffmpeg's last log line to the message.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        error = "ffmpeg could not write " + spec_.path + lastLogLine();
        return false;
    }

private:
    bool failed(std::string& error) {
        std::string ignored;
        // Reaps ffmpeg first, so its log is complete before its last line is read.
        close(ignored);
        error = "ffmpeg stopped while writing " + spec_.path + lastLogLine();
        return false;
    }

    void closePipes() {
        if (video_ >= 0) ::close(video_);
        if (audio_ >= 0) ::close(audio_);
        video_ = audio_ = -1;
    }

    // Reads the whole log from the start, trims trailing newlines, carriage returns and spaces,
    // and keeps the last line: "a\nb\n" gives ": b", and an empty log gives "".
    std::string lastLogLine() const {
        if (logFd_ < 0) return "";
        std::string text;
        char buffer[4096];
        ::lseek(logFd_, 0, SEEK_SET);
        ssize_t n;
        while ((n = ::read(logFd_, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (text.empty()) return "";
        const auto nl = text.find_last_of('\n');
        return ": " + (nl == std::string::npos ? text : text.substr(nl + 1));
    }

    OutputSpec spec_;
    // -1 while no ffmpeg is running; close() resets it, so ffmpeg is waited for at most once.
    pid_t pid_ = -1;
    // Write ends of the two pipes, -1 when closed or, for audio, when there is no sound.
    int video_ = -1;
    int audio_ = -1;
    int logFd_ = -1;
};

}  // namespace

std::unique_ptr<FrameSink> makeFrameSink(const OutputSpec& spec) {
    // Only a Video kind goes to ffmpeg; every other kind writes PNG frames.
    if (spec.kind == OutputKind::Video) return std::make_unique<FfmpegSink>(spec);
    return std::make_unique<PngFolderSink>(spec);
}
