// Pieces of a render: cutting, describing, checking, joining, and --jobs.
#include "app/capture/render_pieces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/capture/video_writer.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/show/frame_plan.h"
#include "app/system/child_process.h"
#include "app/system/files.h"
#include "engine/orbisane.h"
#include "platform/platform.h"

namespace {

const char* const kPieceTag = "lumivarre-piece";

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
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    std::string out;
    const int rc = runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                            "stream=codec_name,time_base,nb_read_packets:format_tags=comment", "-of",
                            "default=noprint_wrappers=1", path},
                           out);
    if (rc == -1) return std::string("ffprobe was not found ") + kProgramsFrom + " (it comes with ffmpeg)";
    if (rc != 0) return path + ": not a video ffprobe can read: " + lastLine(out);
    std::string comment;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line.substr(eq + 1);
        if (key == "codec_name") piece.codec = value;
        if (key == "time_base") piece.timeBase = value;
        if (key == "nb_read_packets") piece.packets = std::atoll(value.c_str());
        if (key == "tag:comment") comment = value;
    }
    if (!parsePiece(comment, piece)) {
        return path + " is not a piece of a --segment render (it carries no piece description)";
    }
    piece.path = path;
    return "";
}

// The sound of the whole range of `p`'s render, as the render would have
// put it beside its frames: the song from the engine, cut sample-exact to
// the frames, with the opening volume ramp.
bool writeRangeSound(const PieceInfo& p, const std::string& archive, const std::string& path, std::string& error) {
    FrameRate rate;
    if (!parseFrameRate(p.fps, rate, error)) return false;
    OrbOptions engineOptions;
    engineOptions.headless = true;
    orbConfigure(engineOptions);
    platformSetBoxesToStderrOnly(true);
    bool ok = false;
    try {
        // Only the song: no window, no GL, no picture decoded.
        const FramePlan plan(rate, p.fromMs);
        const RangeAudio audio(orbOpenSongOnly(archive.c_str()), p.fromMs, plan.startTime, rate);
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
    if (codec == "h264") return container == "mp4" || container == "mkv" || container == "mov";
    if (codec == "vp9") return container == "webm" || container == "mkv";
    return container == "mkv";
}

// Where frame k of the render begins, in microseconds (the concat list's unit).
int64_t frameStartUs(int64_t k, const FrameRate& rate) {
    return (2 * k * rate.den * 1000000 + rate.num) / (2 * rate.num);
}

// A piece's entry in the concat list. ffmpeg places each piece after the one
// before it by that one's length, which a container rounds (to whole ms in
// Matroska): its length is given here, from the frame grid, so the error
// stays under a time-base unit and never adds up from piece to piece.
std::string concatEntry(const PieceInfo& p, const FrameRate& rate) {
    // The concat list quotes with '...'; a quote inside is written '\''.
    std::string quoted;
    for (char c : absolutePath(p.path)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const int64_t us = frameStartUs(p.first + p.count, rate) - frameStartUs(p.first, rate);
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000));
    return "file '" + quoted + "'\n" + duration;
}

// "1/1000" into 1 and 1000; false for anything else.
bool parseTimeBase(const std::string& text, int64_t& num, int64_t& den) {
    long long n = 0, d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%lld/%lld%c", &n, &d, &end) != 2 || n <= 0 || d <= 0) return false;
    num = n;
    den = d;
    return true;
}

// ffmpeg's setts filter that puts every frame on the grid: the frame's number
// from its timestamp (within a unit of where it belongs after the concat),
// then that frame's timestamp on the grid, and its length to the next one.
// ffmpeg's expressions compute in doubles; the integers here stay far below
// 2^53, so floor() of their quotient is exact.
std::string gridFilter(const FrameRate& rate, int64_t tbNum, int64_t tbDen) {
    // A frame lasts b/a units of the time base: frame = round(ts * a / b),
    // ts = round(frame * b / a).
    const std::string a = std::to_string(tbNum * rate.num), b = std::to_string(tbDen * rate.den);
    auto frameOf = [&](const std::string& ts) { return "floor((2*" + ts + "*" + a + "+" + b + ")/(2*" + b + "))"; };
    auto timeOf = [&](const std::string& k) { return "floor((2*(" + k + ")*" + b + "+" + a + ")/(2*" + a + "))"; };
    const std::string pts = timeOf(frameOf("PTS"));
    // Commas inside a filter's option are escaped: they would end the filter.
    const std::string dts = "if(eq(DTS\\,NOPTS)\\,NOPTS\\," + timeOf(frameOf("DTS")) + ")";
    const std::string duration = timeOf(frameOf("PTS") + "+1") + "-" + pts;
    return "setts=pts=" + pts + ":dts=" + dts + ":duration=" + duration;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>pieces
// ---------------------------------------------------------------------------

PieceRange pieceRange(int64_t frames, int k, int n) {
    PieceRange r;
    if (n <= 0 || k < 1 || k > n) return r;
    r.first = frames * (k - 1) / n;
    r.count = frames * k / n - r.first;
    return r;
}

PieceInfo pieceOfOptions(const LaunchOptions& o) {
    PieceInfo info;
    info.k = o.segment;
    info.n = o.segments;
    info.fps = o.fps.text();
    info.fromMs = o.fromMs;
    info.toMs = o.toMs;
    info.width = o.width;
    info.height = o.height;
    info.aspect = o.aspectRatio;
    info.fsaa = o.fsaaSamples;
    info.sound = !o.mute;
    info.version = LUMIVARRE_VERSION;
    return info;
}

std::string describePiece(const PieceInfo& p) {
    std::ostringstream s;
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
        v[word.substr(0, eq)] = word.substr(eq + 1);
    }
    for (const char* key : {"k", "n", "first", "count", "frames", "fps", "from", "to", "size", "aspect", "fsaa",
                            "sound", "archive", "version"}) {
        if (!v.count(key) || v[key].empty()) return false;
    }
    p.k = std::atoi(v["k"].c_str());
    p.n = std::atoi(v["n"].c_str());
    p.first = std::atoll(v["first"].c_str());
    p.count = std::atoll(v["count"].c_str());
    p.frames = std::atoll(v["frames"].c_str());
    p.fps = v["fps"];
    p.fromMs = std::atoi(v["from"].c_str());
    p.toMs = std::atoi(v["to"].c_str());
    if (std::sscanf(v["size"].c_str(), "%dx%d", &p.width, &p.height) != 2) return false;
    p.aspect = std::atoi(v["aspect"].c_str());
    p.fsaa = std::atoi(v["fsaa"].c_str());
    p.sound = v["sound"] == "1";
    p.archive = v["archive"];
    p.version = v["version"];
    return p.n >= 1 && p.k >= 1 && p.k <= p.n && p.frames >= p.n;
}

std::string checkPieces(std::vector<PieceInfo>& pieces) {
    if (pieces.empty()) return "no pieces to join";
    std::stable_sort(pieces.begin(), pieces.end(), [](const PieceInfo& a, const PieceInfo& b) { return a.k < b.k; });

    // One render: every setting the same.
    const PieceInfo& r = pieces.front();
    struct Setting {
        const char* name;
        std::string (*of)(const PieceInfo&);
    };
    static const Setting kSettings[] = {
        {"a piece count of", [](const PieceInfo& p) { return std::to_string(p.n); }},
        {"a frame rate of", [](const PieceInfo& p) { return p.fps; }},
        {"a range from", [](const PieceInfo& p) { return std::to_string(p.fromMs) + " to " + std::to_string(p.toMs) + " ms"; }},
        {"a size of", [](const PieceInfo& p) { return std::to_string(p.width) + "x" + std::to_string(p.height); }},
        {"an aspect of", [](const PieceInfo& p) { return std::string(aspectName(p.aspect)); }},
        {"an antialiasing of", [](const PieceInfo& p) { return std::to_string(p.fsaa); }},
        {"sound set to", [](const PieceInfo& p) { return std::string(p.sound ? "on" : "off (--mute)"); }},
        {"the data archive", [](const PieceInfo& p) { return p.archive; }},
        {"program version", [](const PieceInfo& p) { return p.version; }},
        {"the video codec", [](const PieceInfo& p) { return p.codec; }},
    };
    for (const PieceInfo& p : pieces) {
        for (const Setting& s : kSettings) {
            if (s.of(p) != s.of(r)) {
                return p.path + " was rendered with " + s.name + " " + s.of(p) + ", " + r.path + " with " + s.of(r) +
                       ": pieces of one render share every setting";
            }
        }
    }
    // Each number once, none missing.
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].k == pieces[i - 1].k) {
            return pieces[i - 1].path + " and " + pieces[i].path + " are both piece " + std::to_string(pieces[i].k) +
                   " of " + std::to_string(r.n) + " (overlapping frames)";
        }
    }
    std::string missing;
    size_t at = 0;
    for (int k = 1; k <= r.n; ++k) {
        if (at < pieces.size() && pieces[at].k == k) {
            ++at;
        } else {
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
        }
    }
    if (!missing.empty()) {
        return "piece" + std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing + " of " +
               std::to_string(r.n) + " missing: the frames between the pieces given would be a gap";
    }
    // Each holds exactly its frames.
    for (const PieceInfo& p : pieces) {
        const PieceRange want = pieceRange(p.frames, p.k, p.n);
        if (p.first != want.first || p.count != want.count) {
            return p.path + " says it holds frames " + std::to_string(p.first) + ".." +
                   std::to_string(p.first + p.count - 1) + ", but piece " + std::to_string(p.k) + " of " +
                   std::to_string(p.n) + " holds " + std::to_string(want.first) + ".." +
                   std::to_string(want.first + want.count - 1);
        }
        if (p.packets >= 0 && p.packets != p.count) {
            return p.path + " holds " + std::to_string(p.packets) + " of its " + std::to_string(p.count) +
                   " frames: its render did not finish";
        }
    }
    return "";
}

int64_t gridTimestamp(int64_t k, const FrameRate& rate, int64_t tbNum, int64_t tbDen) {
    // round(k * den / num / (tbNum / tbDen)), in integers
    const int64_t n = k * rate.den * tbDen, d = rate.num * tbNum;
    return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

std::string checkOnGrid(std::vector<int64_t> pts, int64_t frames, const FrameRate& rate,
                        int64_t tbNum, int64_t tbDen) {
    if (static_cast<int64_t>(pts.size()) != frames) {
        return "holds " + std::to_string(pts.size()) + " frames instead of " + std::to_string(frames);
    }
    if (frames == 0) return "";
    std::sort(pts.begin(), pts.end());
    // The muxer may start every stream a little late, by the sound encoder's
    // delay (AAC's 1024 samples), as it does the unsplit render's: the grid
    // begins at the first frame.
    const int64_t start = pts.front();
    const std::string unit = " (time base " + std::to_string(tbNum) + "/" + std::to_string(tbDen) + ")";
    for (int64_t k = 0; k < frames; ++k) {
        const int64_t want = start + gridTimestamp(k, rate, tbNum, tbDen);
        if (pts[static_cast<size_t>(k)] != want) {
            return "has frame " + std::to_string(k) + " at " + std::to_string(pts[static_cast<size_t>(k)]) +
                   " instead of " + std::to_string(want) + unit;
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
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ULL;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// ---------------------------------------------------------------------------
// >>join
// ---------------------------------------------------------------------------

namespace {

// The pieces named on the command line, read and checked; empty when they
// cannot be joined into `out`, with the reason in `problem`.
std::vector<PieceInfo> joinablePieces(const LaunchOptions& options, const std::string& archive, bool& sound,
                                      std::string& problem) {
    std::vector<PieceInfo> pieces;
    for (const std::string& path : options.joinPieces) {
        PieceInfo p;
        problem = probePiece(path, p);
        if (!problem.empty()) return {};
        pieces.push_back(p);
    }
    problem = checkPieces(pieces);
    if (!problem.empty()) return {};
    const PieceInfo& r = pieces.front();
    const std::string container = lowerExtension(options.joinPath);
    if (!containerHolds(container, r.codec)) {
        problem = "a ." + container + " file cannot hold the pieces' " + r.codec + " video without " +
                  "re-encoding (" + (r.codec == "vp9" ? ".webm or .mkv" : ".mp4, .mkv or .mov") + " can)";
        return {};
    }
    sound = r.sound && !options.mute;
    if (sound && archiveFingerprint(archive) != r.archive) {
        problem = "the pieces were rendered from another data archive than " + archive +
                  "; give theirs with --data (the sound comes from it), or join without sound with --mute";
        return {};
    }
    return pieces;
}

// ffmpeg's command line for the join: the pieces' video copied with its
// timestamps put on the grid (`grid`), the sound of the whole range (`wav`,
// empty for none) encoded for the container `container`, into `out`.
std::vector<std::string> joinArguments(const std::string& ffmpeg, const std::string& list, const std::string& grid,
                                       const std::string& wav, const std::string& container, const std::string& out) {
    const bool sound = !wav.empty();
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "concat",
                                     "-safe", "0", "-i", list};
    if (sound) args.insert(args.end(), {"-i", wav, "-map", "0:v", "-map", "1:a"});
    args.insert(args.end(), {"-c:v", "copy", "-bsf:v", grid});
    if (sound) {
        if (container == "webm") {
            args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
        } else {
            args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
        }
    }
    if (container == "mp4" || container == "mov") args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(out);
    return args;
}

// Empty when every frame of `path` sits on the grid of `frames` frames at
// `rate` in its stream's time base; else what is off.
std::string checkVideoOnGrid(const std::string& path, int64_t frames, const FrameRate& rate) {
    std::string said;
    if (runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=time_base:packet=pts",
                 "-of", "default=noprint_wrappers=1", path},
                said) != 0) {
        return "cannot be read back: " + lastLine(said);
    }
    int64_t tbNum = 0, tbDen = 0;
    std::vector<int64_t> pts;
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 10, "time_base=") == 0 && !parseTimeBase(line.substr(10), tbNum, tbDen)) {
            return "has a video time base ffprobe calls " + line.substr(10);
        }
        if (line.compare(0, 4, "pts=") == 0) {
            if (line == "pts=N/A") return "has a frame without a timestamp";
            pts.push_back(std::atoll(line.c_str() + 4));
        }
    }
    if (tbDen == 0) return "has no video time base";
    return checkOnGrid(pts, frames, rate, tbNum, tbDen);
}

// Writes the concat list and the sound, joins into `written`, and checks that
// every frame arrived at its place on the grid. Empty when it worked, else
// the reason.
std::string joinPieces(const std::vector<PieceInfo>& pieces, bool sound, const std::string& ffmpeg,
                       const std::string& archive, const std::string& container, const std::string& written,
                       const std::string& list, const std::string& wav) {
    const PieceInfo& r = pieces.front();
    std::string error;
    FrameRate rate;
    if (!parseFrameRate(r.fps, rate, error)) return r.path + ": " + error;
    int64_t tbNum = 0, tbDen = 0;
    if (!parseTimeBase(r.timeBase, tbNum, tbDen)) {
        return r.path + " has a video time base ffprobe calls \"" + r.timeBase + "\"";
    }
    {
        std::ofstream concat(list);
        for (const PieceInfo& p : pieces) concat << concatEntry(p, rate);
        if (list.empty() || !concat) return "cannot write a temporary file in /tmp";
    }
    if (sound) {
        if (wav.empty()) return "cannot write a temporary file in /tmp";
        if (!writeRangeSound(r, archive, wav, error)) return error.empty() ? "cannot render the sound" : error;
    }
    std::string said;
    if (runTool(joinArguments(ffmpeg, list, gridFilter(rate, tbNum, tbDen), sound ? wav : "", container, written),
                said) != 0) {
        return "ffmpeg could not join the pieces: " + lastLine(said);
    }
    // What was written must hold every frame, each where the unsplit render
    // puts it.
    const std::string off = checkVideoOnGrid(written, r.frames, rate);
    if (!off.empty()) return "the joined video " + off + ": not the unsplit render's frame times";
    return "";
}

// Replaces `to` with `from` (the same folder, so nothing half-written is ever
// seen under `to`); false with errno set.
bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // rename() does not replace an existing file there.
    std::remove(to.c_str());
#endif
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

int runJoin(const LaunchOptions& options, const std::string& archive) {
    const std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        printError(std::string("--join: ffmpeg was not found ") + kProgramsFrom + " (" + kFfmpegInstall + ")");
        return kExitFailure;
    }
    const std::string refusal = checkWritableFile(options.joinPath, "--join");
    if (!refusal.empty()) {
        printError(refusal);
        return kExitFailure;
    }
    bool sound = false;
    std::string problem;
    const std::vector<PieceInfo> pieces = joinablePieces(options, archive, sound, problem);
    if (pieces.empty()) {
        printError("--join: " + problem);
        return kExitFailure;
    }
    // The video is written into a folder beside OUT and takes its place only
    // once it is checked: a refused join leaves an existing OUT as it was.
    const std::string folder = temporaryFolder(options.joinPath + ".joining-");
    if (folder.empty()) {
        printError("--join: cannot make a folder beside " + options.joinPath + ": " + std::strerror(errno));
        return kExitFailure;
    }
    const std::string container = lowerExtension(options.joinPath);
    const std::string written = folder + "/joined." + container;
    const std::string list = temporaryFile("pieces");
    const std::string wav = sound ? temporaryFile("sound") : "";
    std::string error = joinPieces(pieces, sound, ffmpeg, archive, container, written, list, wav);
    if (!list.empty()) ::unlink(list.c_str());
    if (!wav.empty()) ::unlink(wav.c_str());
    if (error.empty() && !replaceFile(written, options.joinPath)) {
        error = "cannot put the joined video in place of " + options.joinPath + ": " + std::strerror(errno);
    }
    ::unlink(written.c_str());
    ::rmdir(folder.c_str());
    if (!error.empty()) {
        printError("--join: " + error);
        return kExitFailure;
    }
    std::fprintf(stderr, "Wrote %s (%lld frames from %zu pieces, %s)\n", options.joinPath.c_str(),
                 static_cast<long long>(pieces.front().frames), pieces.size(), sound ? "with sound" : "no sound");
    return kExitDone;
}

// ---------------------------------------------------------------------------
// >>jobs
// ---------------------------------------------------------------------------

namespace {

// Starts piece k of n into `out` as a process of this program.
int startPiece(const LaunchOptions& options, const std::string& archive, const std::string& program, int k,
               const std::string& out, bool bar, ChildProcess& child) {
    LaunchOptions piece = options;
    piece.dataPath = archive;
    piece.renderPath = out;
    piece.segment = k;
    piece.segments = options.jobs;
    piece.jobs = 1;
    // The pieces are about the same length: the first one's bar stands for all.
    piece.progress = k == 1 && bar;
    std::vector<std::string> args = commandLineOf(piece);
    args.insert(args.begin(), program);
    return child.start(args);
}

// Starts the N pieces side by side, piece k into outOf(k); after a piece that
// cannot start, stops those started and starts no more.
void startPieces(const LaunchOptions& options, const std::string& archive, const std::string& program,
                 const std::function<std::string(int)>& outOf, std::vector<std::string>& pieces,
                 std::vector<ChildProcess>& children) {
    const int n = options.jobs;
    const bool bar = options.progress || stderrIsTerminal();
    platformInstallSignalHandlers();
    // llvmpipe rasterises on as many threads as there are cores; N processes
    // share the cores instead (unless the user chose a number).
    const int cores = std::max(1u, std::thread::hardware_concurrency());
    setEnvironmentDefault("LP_NUM_THREADS", std::to_string(std::max(1, cores / n)));
    for (int k = 1; k <= n; ++k) {
        const std::string out = outOf(k);
        ChildProcess child;
        const int rc = startPiece(options, archive, program, k, out, bar, child);
        if (rc != 0) {
            printError("cannot start " + program + " for piece " + std::to_string(k) + ": " + ChildProcess::errorText(rc));
            for (ChildProcess& started : children) started.stop();
            return;
        }
        children.push_back(child);
        pieces.push_back(out);
    }
}

// The exit code of the pieces together: 0 when all succeeded, 130 when one
// was interrupted, else 1 (the first failure named).
int piecesExitCode(const std::vector<ChildEnd>& ends, int n, bool allStarted) {
    int exitCode = allStarted ? kExitDone : kExitFailure;
    for (size_t i = 0; i < ends.size(); ++i) {
        const int code = ends[i].exited ? ends[i].code : kExitInterrupted;
        if (code == kExitDone) continue;
        if (code == kExitInterrupted || platformInterrupted()) {
            exitCode = kExitInterrupted;
        } else if (exitCode == kExitDone) {
            printError("piece " + std::to_string(i + 1) + " of " + std::to_string(n) + " failed (exit code " +
                       std::to_string(code) + ")");
            exitCode = kExitFailure;
        }
    }
    if (exitCode == kExitInterrupted) printError("interrupted; the pieces are not joined");
    return exitCode;
}

}  // namespace

int runRenderJobs(const LaunchOptions& options, const std::string& archive, const std::string& program) {
    const int n = options.jobs;
    const OutputSpec spec = describeOutput(options.renderPath, options.width, options.height, options.fps, !options.mute);
    const std::string refusal = checkOutput(spec);
    if (!refusal.empty()) {
        printError(refusal);
        return kExitFailure;
    }
    const bool video = spec.kind == OutputKind::Video;
    // Video pieces wait in a folder beside the video until they are joined.
    std::string folder = options.renderPath;
    if (video) {
        folder = temporaryFolder(options.renderPath + ".pieces-");
        if (folder.empty()) {
            printError("--render " + options.renderPath + ": cannot make a folder for the pieces beside it: " +
                       std::strerror(errno));
            return kExitFailure;
        }
    }
    std::vector<std::string> pieces;
    std::vector<ChildProcess> children;
    auto outOf = [&](int k) {
        return video ? folder + "/piece-" + std::to_string(k) + "." + spec.container : folder;
    };
    startPieces(options, archive, program, outOf, pieces, children);
    // Wait for all; a SIGTERM sent to this process alone is passed on.
    const std::vector<ChildEnd> ends = waitForChildren(children);
    int exitCode = piecesExitCode(ends, n, static_cast<int>(children.size()) == n);

    if (video) {
        if (exitCode == kExitDone) {
            LaunchOptions join = options;
            join.mode = RunMode::Join;
            join.joinPath = options.renderPath;
            join.joinPieces = pieces;
            exitCode = runJoin(join, archive);
            // A signal to the whole tree ends the join's ffmpeg too.
            if (exitCode != kExitDone && platformInterrupted()) {
                printError("interrupted; the pieces are not joined");
                exitCode = kExitInterrupted;
            }
        }
        for (const std::string& piece : pieces) ::unlink(piece.c_str());
        ::rmdir(folder.c_str());
    } else if (exitCode == kExitDone) {
        std::fprintf(stderr, "Wrote %s (%lld frames in %d pieces side by side)\n", options.renderPath.c_str(),
                     static_cast<long long>(options.fps.framesFor(options.toMs - options.fromMs)), n);
    }
    return exitCode;
}
