// Pieces of a render: cutting, describing, checking, joining, and --jobs.
#include "app/render_pieces.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/frame_plan.h"
#include "app/headless_driver.h"
#include "app/video_writer.h"
#include "engine/orbisane.h"
#include "platform/platform.h"

// Children inherit this process's environment through it, including the LP_NUM_THREADS that
// runRenderJobs sets before spawning.
extern char** environ;

namespace {

void printError(const std::string& message) { std::fprintf(stderr, "lumivarre: %s\n", message.c_str()); }

// The first word of every piece description; parsePiece rejects any comment that does not start
// with it.
const char* const kPieceTag = "lumivarre-piece";

// Runs a program found on PATH (no shell) and collects what it prints on
// stdout and stderr. Its exit code, or -1 when it could not start.
int runTool(const std::vector<std::string>& args, std::string& output) {
    output.clear();
    int pipeFds[2];
    // Both pipe ends are close-on-exec, so the child keeps only the copies duplicated onto its
    // stdout and stderr (dup2 clears the flag on those).
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's stdin is /dev/null, so a tool that prompts reads end of file instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // The argument strings are copied because spawning needs non-const char pointers into them.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the program up on PATH; any nonzero result means it did not start and is
    // reported as -1.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // Reading goes on until end of file, when the child and its descendants have closed the pipe;
    // EINTR retries, any other read error stops collecting.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n > 0) output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Retried on EINTR so the child is always reaped before its status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal returns -1, the same as one that could not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last line a tool printed, for messages.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    const auto nl = t.find_last_of('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Reads a piece's description, video codec and frame count with ffprobe.
// Empty when it is a piece; else what is wrong with the file.
std::string probePiece(const std::string& path, PieceInfo& piece) {
    struct stat st;
    // The file is checked with stat first, so a missing path reports the system's reason rather
    // than ffprobe's output.
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    std::string out;
    // -count_packets reads the whole video stream to count its packets, and the chosen writer
    // prints one key=value line per field, such as codec_name=h264 or nb_read_packets=240.
    const int rc = runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                            "stream=codec_name,nb_read_packets:format_tags=comment", "-of",
                            "default=noprint_wrappers=1", path},
                           out);
    if (rc == -1) return "ffprobe was not found on PATH (it comes with ffmpeg)";
    if (rc != 0) return path + ": not a video ffprobe can read: " + lastLine(out);
    std::string comment;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // Keys are lowercased so the comment tag matches "tag:comment" whatever case ffprobe
        // prints it in.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line.substr(eq + 1);
        if (key == "codec_name") piece.codec = value;
        if (key == "nb_read_packets") piece.packets = std::atoll(value.c_str());
        if (key == "tag:comment") comment = value;
    }
    // The comment tag must hold a description that parsePiece accepts; any other video is refused
    // here, whatever its codec and packet count.
    if (!parsePiece(comment, piece)) {
        return path + " is not a piece of a --segment render (it carries no piece description)";
    }
    piece.path = path;
    return "";
}

// A temporary file; its path, or empty.
std::string temporaryFile(const char* what) {
    // mkstemp fills in the XXXXXX and creates the file, so the name cannot clash; the descriptor
    // is closed because callers reopen the file by its path.
    std::string name = std::string("/tmp/lumivarre-") + what + "-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

// The sound of the whole range of `p`'s render, as the render would have
// put it beside its frames: the song from the engine, cut sample-exact to
// the frames, with the opening volume ramp.
bool writeRangeSound(const PieceInfo& p, const std::string& archive, const std::string& path, std::string& error) {
    FrameRate rate;
    if (!parseFrameRate(p.fps, rate, error)) return false;
    OrbOptions engineOptions;
    // The engine is set up headless and boxes go only to stderr, since joining runs without a
    // window.
    engineOptions.headless = true;
    orbConfigure(engineOptions);
    platformSetBoxesToStderrOnly(true);
    bool ok = false;
    try {
        // Only the song: no window, no GL, no picture decoded.
        const FramePlan plan(rate, p.fromMs);
        const RangeAudio audio(orbOpenSongOnly(archive.c_str()), p.fromMs, plan.startTime, rate);
        // Two int16 values per sample (stereo), covering every sample through the render's last
        // frame, so the sound ends exactly with the video.
        std::vector<int16_t> pcm(static_cast<size_t>(2 * audio.samplesThroughFrame(p.frames - 1)));
        audio.render(0, static_cast<int64_t>(pcm.size() / 2), pcm.data());
        ok = writeWav(path, pcm, error);
    } catch (const char* text) {
        error = std::string("the sound: ") + text;
    } catch (const std::exception& e) {
        error = std::string("the sound: ") + e.what();
    }
    orbShutDown();
    return ok;
}

// Which output containers hold a codec without re-encoding.
bool containerHolds(const std::string& container, const std::string& codec) {
    // h264 can be stream-copied into mp4, mkv or mov, vp9 into webm or mkv, and any other codec
    // only into mkv.
    if (codec == "h264") return container == "mp4" || container == "mkv" || container == "mov";
    if (codec == "vp9") return container == "webm" || container == "mkv";
    return container == "mkv";
}

std::string concatLine(const std::string& path) {
    // The concat list quotes with '...'; a quote inside is written '\''.
    std::string absolute = path;
    // Relative paths are made absolute because ffmpeg's concat demuxer resolves relative entries
    // against the list file's folder, here /tmp; if getcwd fails the path stays as given.
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + path;
    }
    std::string quoted;
    // A path such as /v/it's.mp4 becomes 'it'\''s.mp4' within the quotes: close the quote, an
    // escaped quote, reopen.
    for (char c : absolute) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "file '" + quoted + "'\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// >>pieces
// ---------------------------------------------------------------------------

PieceRange pieceRange(int64_t frames, int k, int n) {
    PieceRange r;
    // A bad k or n returns the default-constructed range.
    if (n <= 0 || k < 1 || k > n) return r;
    // Integer division spreads the remainder and keeps the pieces contiguous: 10 frames in 3
    // pieces give 0..2, 3..5 and 6..9, since 10*1/3 = 3 and 10*2/3 = 6.
    r.first = frames * (k - 1) / n;
    r.count = frames * k / n - r.first;
    return r;
}

std::string describePiece(const PieceInfo& p) {
    std::ostringstream s;
    // parsePiece splits this text at whitespace, so a value containing a space would not read
    // back.
    s << kPieceTag << " k=" << p.k << " n=" << p.n << " first=" << p.first << " count=" << p.count
      << " frames=" << p.frames << " fps=" << p.fps << " from=" << p.fromMs << " to=" << p.toMs
      << " size=" << p.width << "x" << p.height << " aspect=" << p.aspect << " fsaa=" << p.fsaa
      << " sound=" << (p.sound ? 1 : 0) << " archive=" << p.archive << " version=" << p.version;
    return s.str();
}

bool parsePiece(const std::string& text, PieceInfo& p) {
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word != kPieceTag) return false;
    std::map<std::string, std::string> v;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) return false;
        // A repeated key keeps its last value; keys not listed below are accepted and ignored.
        v[word.substr(0, eq)] = word.substr(eq + 1);
    }
    for (const char* key : {"k", "n", "first", "count", "frames", "fps", "from", "to", "size", "aspect", "fsaa",
                            "sound", "archive", "version"}) {
        // Each listed key must be present with a non-empty value.
        if (!v.count(key) || v[key].empty()) return false;
    }
    // atoi gives 0 for text that is not a number, which the final test rejects for k and n.
    p.k = std::atoi(v["k"].c_str());
    p.n = std::atoi(v["n"].c_str());
    p.first = std::atoll(v["first"].c_str());
    p.count = std::atoll(v["count"].c_str());
    p.frames = std::atoll(v["frames"].c_str());
    p.fps = v["fps"];
    p.fromMs = std::atoi(v["from"].c_str());
    p.toMs = std::atoi(v["to"].c_str());
    // The size must read as two integers joined by an x, as describePiece writes it.
    if (std::sscanf(v["size"].c_str(), "%dx%d", &p.width, &p.height) != 2) return false;
    p.aspect = std::atoi(v["aspect"].c_str());
    p.fsaa = std::atoi(v["fsaa"].c_str());
    p.sound = v["sound"] == "1";
    p.archive = v["archive"];
    p.version = v["version"];
    // frames >= n guarantees that pieceRange gives every piece at least one frame.
    return p.n >= 1 && p.k >= 1 && p.k <= p.n && p.frames >= p.n;
}

std::string checkPieces(std::vector<PieceInfo>& pieces) {
    if (pieces.empty()) return "no pieces to join";
    // Sorting by k puts duplicate numbers side by side; the stable sort keeps them in the order
    // given, which the duplicate message then follows.
    std::stable_sort(pieces.begin(), pieces.end(), [](const PieceInfo& a, const PieceInfo& b) { return a.k < b.k; });

    // One render: every setting the same.
    const PieceInfo& r = pieces.front();
    struct Setting {
        const char* name;
        std::string (*of)(const PieceInfo&);
    };
    // Each setting is turned into text and compared with the first piece's text, so the message
    // can show both values.
    static const Setting kSettings[] = {
        {"a piece count of", [](const PieceInfo& p) { return std::to_string(p.n); }},
        {"a frame rate of", [](const PieceInfo& p) { return p.fps; }},
        {"a range from", [](const PieceInfo& p) { return std::to_string(p.fromMs) + " to " + std::to_string(p.toMs) + " ms"; }},
        {"a size of", [](const PieceInfo& p) { return std::to_string(p.width) + "x" + std::to_string(p.height); }},
        {"an aspect of", [](const PieceInfo& p) { return std::string(p.aspect == 0 ? "4:3" : p.aspect == 1 ? "16:10" : "16:9"); }},
        {"an antialiasing of", [](const PieceInfo& p) { return std::to_string(p.fsaa); }},
        {"sound set to", [](const PieceInfo& p) { return std::string(p.sound ? "on" : "off (--mute)"); }},
        {"the data archive", [](const PieceInfo& p) { return p.archive; }},
        {"program version", [](const PieceInfo& p) { return p.version; }},
        {"the video codec", [](const PieceInfo& p) { return p.codec; }},
    };
    for (const PieceInfo& p : pieces) {
        for (const Setting& s : kSettings) {
            // The first mismatch found ends the check and names both files with their differing
            // values.
            if (s.of(p) != s.of(r)) {
                return p.path + " was rendered with " + s.name + " " + s.of(p) + ", " + r.path + " with " + s.of(r) +
                       ": pieces of one render share every setting";
            }
        }
    }
    // Each number once, none missing.
    for (size_t i = 1; i < pieces.size(); ++i) {
        // After the sort, two pieces with the same number are adjacent.
        if (pieces[i].k == pieces[i - 1].k) {
            return pieces[i - 1].path + " and " + pieces[i].path + " are both piece " + std::to_string(pieces[i].k) +
                   " of " + std::to_string(r.n) + " (overlapping frames)";
        }
    }
    std::string missing;
    size_t at = 0;
    // The sorted, duplicate-free pieces are walked alongside k = 1..n; with n = 4 and pieces 1 and
    // 3, missing becomes "2, 4".
    for (int k = 1; k <= r.n; ++k) {
        if (at < pieces.size() && pieces[at].k == k) {
            ++at;
        } else {
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
        }
    }
    if (!missing.empty()) {
        // A comma in the list means more than one number, so the message says "pieces" instead of
        // "piece".
        return "piece" + std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing + " of " +
               std::to_string(r.n) + " missing: the frames between the pieces given would be a gap";
    }
    // Each holds exactly its frames.
    for (const PieceInfo& p : pieces) {
        const PieceRange want = pieceRange(p.frames, p.k, p.n);
        // The stored first frame and count must match what pieceRange gives for this k and n over
        // the render's total frames.
        if (p.first != want.first || p.count != want.count) {
            return p.path + " says it holds frames " + std::to_string(p.first) + ".." +
                   std::to_string(p.first + p.count - 1) + ", but piece " + std::to_string(p.k) + " of " +
                   std::to_string(p.n) + " holds " + std::to_string(want.first) + ".." +
                   std::to_string(want.first + want.count - 1);
        }
        // A negative packet count skips this test; otherwise a piece claiming 240 frames whose
        // video holds 180 packets was cut short.
        if (p.packets >= 0 && p.packets != p.count) {
            return p.path + " holds " + std::to_string(p.packets) + " of its " + std::to_string(p.count) +
                   " frames: its render did not finish";
        }
    }
    return "";
}

std::string archiveFingerprint(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    // FNV-1a, 64 bits: enough to tell two archives apart.
    uint64_t h = 1469598103934665603ULL;
    char buffer[65536];
    // The condition also admits the final partial block: read fails at end of file, but gcount
    // still reports the bytes it got.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ULL;
        }
    }
    char text[17];
    // Sixteen zero-padded hex digits; an unreadable archive gives an empty string instead, which
    // never matches a piece's archive value.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// ---------------------------------------------------------------------------
// >>join
// ---------------------------------------------------------------------------

int runJoin(const LaunchOptions& options, const std::string& archive) {
    const std::string ffmpeg = findFfmpeg();
    if (ffmpeg.empty()) {
        printError("--join: ffmpeg was not found on PATH (install the ffmpeg package)");
        return 1;
    }
    // The output is checked before any piece is probed, so a refused output path fails without
    // running ffprobe.
    const std::string refusal = checkWritableFile(options.joinPath, "--join");
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }
    std::vector<PieceInfo> pieces;
    // The first piece ffprobe cannot read or that carries no description stops the join.
    for (const std::string& path : options.joinPieces) {
        PieceInfo p;
        const std::string problem = probePiece(path, p);
        if (!problem.empty()) {
            printError("--join: " + problem);
            return 1;
        }
        pieces.push_back(p);
    }
    const std::string problem = checkPieces(pieces);
    if (!problem.empty()) {
        printError("--join: " + problem);
        return 1;
    }
    const PieceInfo& r = pieces.front();
    // The container is chosen by the output's extension, since the video is copied, not
    // re-encoded, into it.
    const std::string container = lowerExtension(options.joinPath);
    if (!containerHolds(container, r.codec)) {
        printError("--join: a ." + container + " file cannot hold the pieces' " + r.codec + " video without " +
                   "re-encoding (" + (r.codec == "vp9" ? ".webm or .mkv" : ".mp4, .mkv or .mov") + " can)");
        return 1;
    }
    // --mute at join time drops the sound even from pieces rendered with it; pieces rendered muted
    // never get sound.
    const bool sound = r.sound && !options.mute;
    // The sound is rendered again from the archive, so its fingerprint must equal the one recorded
    // in the pieces.
    if (sound && archiveFingerprint(archive) != r.archive) {
        printError("--join: the pieces were rendered from another data archive than " + archive +
                   "; give theirs with --data (the sound comes from it), or join without sound with --mute");
        return 1;
    }

    // Both temporary files are removed at the end whichever later step fails; an empty name means
    // mkstemp failed.
    const std::string list = temporaryFile("pieces");
    const std::string wav = sound ? temporaryFile("sound") : "";
    int exitCode = 0;
    std::string error;
    {
        std::ofstream out(list);
        for (const PieceInfo& p : pieces) out << concatLine(p.path);
        // An empty list name also counts as failure here, not only a failed write.
        if (list.empty() || !out) error = "cannot write a temporary file in /tmp";
    }
    if (error.empty() && sound) {
        if (wav.empty()) {
            error = "cannot write a temporary file in /tmp";
        } else if (!writeRangeSound(r, archive, wav, error) && error.empty()) {
            error = "cannot render the sound";
        }
    }
    if (error.empty()) {
        // -safe 0 lets the concat list hold absolute paths, and -y overwrites an existing output.
        std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "concat",
                                         "-safe", "0", "-i", list};
        // With sound, the video comes from the concatenated pieces and the audio from the rendered
        // WAV.
        if (sound) args.insert(args.end(), {"-i", wav, "-map", "0:v", "-map", "1:a"});
        args.insert(args.end(), {"-c:v", "copy"});
        if (sound) {
            if (container == "webm") {
                // WebM gets Opus audio; every other container gets AAC.
                args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
            } else {
                args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
            }
        }
        // +faststart moves the MP4 or MOV index to the file's front.
        if (container == "mp4" || container == "mov") args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back(options.joinPath);
        std::string out;
        // A failed ffmpeg run removes whatever it left at the output path.
        if (runTool(args, out) != 0) {
            error = "ffmpeg could not join the pieces into " + options.joinPath + ": " + lastLine(out);
            ::unlink(options.joinPath.c_str());
        }
    }
    if (error.empty()) {
        // What was written must hold every frame.
        std::string out;
        // ffprobe's exit code is ignored: its printed count is checked instead, and empty or error
        // text reads as 0 frames, which fails unless the render had none.
        runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                 "stream=nb_read_packets", "-of", "default=noprint_wrappers=1:nokey=1", options.joinPath},
                out);
        if (std::atoll(out.c_str()) != r.frames) {
            error = options.joinPath + " holds " + lastLine(out) + " frames instead of " + std::to_string(r.frames);
        }
    }
    if (!list.empty()) ::unlink(list.c_str());
    if (!wav.empty()) ::unlink(wav.c_str());
    if (!error.empty()) {
        printError("--join: " + error);
        exitCode = 1;
    } else {
        std::fprintf(stderr, "Wrote %s (%lld frames from %zu pieces, %s)\n", options.joinPath.c_str(),
                     static_cast<long long>(r.frames), pieces.size(), sound ? "with sound" : "no sound");
    }
    return exitCode;
}

// ---------------------------------------------------------------------------
// >>jobs
// ---------------------------------------------------------------------------

int runRenderJobs(const LaunchOptions& options, const std::string& archive, const std::string& program) {
    // One child process per piece, numbered 1..n through --segment.
    const int n = options.jobs;
    const OutputSpec spec = describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    const std::string refusal = checkOutput(spec);
    if (!refusal.empty()) {
        printError(refusal);
        return 1;
    }
    const bool video = spec.kind == OutputKind::Video;
    // Video pieces wait in a folder beside the video until they are joined.
    std::string folder = options.renderPath;
    if (video) {
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder next to the
        // output.
        folder = options.renderPath + ".pieces-XXXXXX";
        if (!::mkdtemp(&folder[0])) {
            printError("--render " + options.renderPath + ": cannot make a folder for the pieces beside it: " +
                       std::strerror(errno));
            return 1;
        }
    }
    // Indexed by options.aspectRatio, in the same order that checkPieces uses to name aspects.
    static const char* const kAspects[] = {"4:3", "16:10", "16:9"};
    const bool bar = options.progress || ::isatty(STDERR_FILENO);
    std::vector<std::string> pieces;
    std::vector<pid_t> children;
    // Handlers are installed before any child starts, so an interrupt during spawning is still
    // seen by the wait loop.
    platformInstallSignalHandlers();
    // llvmpipe rasterises on as many threads as there are cores; N processes
    // share the cores instead (unless the user chose a number).
    const int cores = std::max(1u, std::thread::hardware_concurrency());
    ::setenv("LP_NUM_THREADS", std::to_string(std::max(1, cores / n)).c_str(), 0);
    for (int k = 1; k <= n; ++k) {
        const std::string out = video ? folder + "/piece-" + std::to_string(k) + "." + spec.container : folder;
        std::vector<std::string> args = {program, "--data", archive,
                                         "--resolution", std::to_string(options.width) + "x" + std::to_string(options.height),
                                         "--aspect", kAspects[options.aspectRatio],
                                         "--fsaa", std::to_string(options.fsaaSamples),
                                         "--fps", options.fps.text(),
                                         "--from", std::to_string(options.fromMs),
                                         "--to", std::to_string(options.toMs),
                                         "--render", out,
                                         "--segment", std::to_string(k) + "/" + std::to_string(n)};
        if (options.mute) args.push_back("--mute");
        // The pieces must be encoded alike to join without re-encoding.
        if (video && options.crf >= 0) args.insert(args.end(), {"--crf", std::to_string(options.crf)});
        if (video && !options.preset.empty()) args.insert(args.end(), {"--preset", options.preset});
        // The pieces are about the same length: the first one's bar stands for all.
        if (k == 1 && bar) args.push_back("--progress");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = -1;
        // program is used as a path, not searched for, and each child gets this environment with
        // LP_NUM_THREADS.
        const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc != 0) {
            printError("cannot start " + program + " for piece " + std::to_string(k) + ": " + std::strerror(rc));
            // A piece that cannot start ends spawning and stops those already running; they are
            // still reaped by the loop below.
            for (pid_t child : children) ::kill(child, SIGTERM);
            break;
        }
        children.push_back(pid);
        pieces.push_back(out);
    }

    // Wait for all; a SIGTERM sent to this process alone is passed on.
    int exitCode = static_cast<int>(children.size()) == n ? 0 : 1;
    bool passedOn = false;
    std::vector<int> codes(children.size(), -1);
    size_t running = children.size();
    while (running > 0) {
        for (size_t i = 0; i < children.size(); ++i) {
            if (codes[i] != -1) continue;
            int status = 0;
            // WNOHANG polling every 50 ms lets the loop also notice an interrupt while children
            // run.
            const pid_t done = ::waitpid(children[i], &status, WNOHANG);
            if (done != children[i]) continue;
            // A child ended by a signal counts as interrupted.
            codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : kExitInterrupted;
            --running;
        }
        // SIGTERM is passed on once, only to children that have not finished.
        if (platformInterrupted() && !passedOn) {
            for (size_t i = 0; i < children.size(); ++i) {
                if (codes[i] == -1) ::kill(children[i], SIGTERM);
            }
            passedOn = true;
        }
        if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) continue;
        // An interruption overrides any failure; only the first failing piece is printed, and none
        // once an interruption has been counted.
        if (codes[i] == kExitInterrupted || platformInterrupted()) {
            exitCode = kExitInterrupted;
        } else if (exitCode == 0) {
            printError("piece " + std::to_string(i + 1) + " of " + std::to_string(n) + " failed (exit code " +
                       std::to_string(codes[i]) + ")");
            exitCode = 1;
        }
    }
    if (exitCode == kExitInterrupted) printError("interrupted; the pieces are not joined");

    // Video pieces are joined only when every piece succeeded; they and their folder are removed
    // in every case.
    if (video) {
        if (exitCode == 0) {
            // The join gets the same options, so --mute and the data archive apply to it as to the
            // pieces.
            LaunchOptions join = options;
            join.mode = RunMode::Join;
            join.joinPath = options.renderPath;
            join.joinPieces = pieces;
            exitCode = runJoin(join, archive);
        }
        for (const std::string& piece : pieces) ::unlink(piece.c_str());
        ::rmdir(folder.c_str());
    } else if (exitCode == 0) {
        std::fprintf(stderr, "Wrote %s (%lld frames in %d pieces side by side)\n", options.renderPath.c_str(),
                     static_cast<long long>(options.fps.framesFor(options.toMs - options.fromMs)), n);
    }
    return exitCode;
}
