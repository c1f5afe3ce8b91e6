// The benchmark mode. Frame times cover the whole frame body (timer, clear,
// every active scene) up to gxFinish, since llvmpipe renders asynchronously.
#include "app/bench/bench.h"

#include "gl/draw.h"
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include "app/bench/frame_profile.h"
#include "app/capture/headless_run.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/system/process_stats.h"
#include "engine/orbisane.h"

namespace {

// Demangles the type name through the C++ ABI and falls back to the raw mangled name when that
// fails. The demangler's buffer is freed either way, since free accepts the null returned on
// failure.
std::string demangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Quoted JSON text with a backslash put before each " and each \. Other characters pass through
// unchanged, so a\b becomes "a\\b".
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Per-scene result: class name, label, inclusive music window in ms, layer, and stats over the
// whole-timed frames inside that window.
struct SceneReport {
    std::string name;
    std::string label;
    unsigned long start;
    unsigned long end;
    int layer;
    FrameStats stats;
};

}  // namespace

// Because the parameter is by value, the sort below works on a copy. No times gives frames 0 and
// zero figures.
FrameStats frameStats(std::vector<double> times) {
    FrameStats s;
    s.frames = static_cast<int>(times.size());
    if (times.empty()) return s;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Odd n picks the middle value; even n averages the two middle values, so 3, 5, 7, 9 give 6.
    s.medianMs = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    // Nearest rank is ceil(0.95 n), kept within 1..n. With 100 frames the rank is 95, so p95 is
    // the 95th time in ascending order; with 3 frames the rank is 3, the slowest.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95Ms = times[std::min(n, std::max<size_t>(rank, 1)) - 1];
    double sum = 0;
    for (double t : times) sum += t;
    s.meanMs = sum / static_cast<double>(n);
    return s;
}

namespace {

// The parts of a frame the profile tells apart, in the order they are listed
// (names held in place, so the table is read-only data).
constexpr struct {
    FramePart part;
    char name[8];
} kParts[] = {{FramePart::Own, "own"}, {FramePart::Glow, "glow"}, {FramePart::Edge, "edge"},
              {FramePart::Overlay, "overlay"}};

// Median of a float series widened to double; 0 for an empty series.
double medianOf(const std::vector<float>& values) {
    return frameStats(std::vector<double>(values.begin(), values.end())).medianMs;
}

// What a run measured, for the report.
struct BenchFigures {
    int64_t frames = 0;  // planned
    int64_t done = 0;    // drawn
    std::vector<SceneReport> scenes;
    FrameStats all;
    std::vector<double> apartTimes;  // the frames taken apart
    double beforeStart = 0;          // process age when start-up began
    double startupTotal = 0;         // from process start to the first frame
    double memory = 0;               // MiB
};

// Prints the console report: run header, back end, start-up breakdown, the per-scene table with an
// all-frames row, and peak memory.
void printReport(const LaunchOptions& options, const HeadlessShow& show, const StartupTimings& startup,
                 const BenchFigures& f) {
    // Sum of the stages StartupTimings records, subtracted below to get the warm-up remainder.
    const double parts = startup.window + startup.textures + startup.shaders + startup.geometry + startup.music;
    std::printf("lumivarre --bench: %dx%d, music %d..%d ms, %lld frames at %s fps of show time%s\n",
                show.width(), show.height(), options.fromMs, options.toMs, static_cast<long long>(f.done),
                options.fps.text().c_str(), f.done < f.frames ? " (interrupted)" : "");
    std::printf("drawing back end: %s (--gl)\n", gxBackEndName(options.gl));
    std::printf("start-up: %.3f s from process start to the first frame\n", f.startupTotal);
    std::printf("  %-34s %8.3f s\n", "before main (libraries)", f.beforeStart > 0 ? f.beforeStart : 0.0);
    std::printf("  %-34s %8.3f s\n", "window, context, archive, song", startup.window);
    std::printf("  %-34s %8.3f s\n", "textures", startup.textures);
    std::printf("  %-34s %8.3f s\n", "render targets and shaders", startup.shaders);
    std::printf("  %-34s %8.3f s\n", "scene geometry", startup.geometry);
    std::printf("  %-34s %8.3f s\n", "timer and music start", startup.music);
    // Whatever the stages and the time before main leave of the total. For example, a 3.0 s total,
    // 2.1 s of stages and 0.4 s before main give 0.5 s; the result never drops below 0.
    std::printf("  %-34s %8.3f s\n", "warm-up and first frame",
                std::max(0.0, f.startupTotal - parts - std::max(0.0, f.beforeStart)));
    std::printf("%-26s %-11s %13s %7s %10s %10s %9s %9s\n", "scene", "label", "music ms", "frames", "median ms",
                "p95 ms", "fps", "mean ms");
    auto row = [](const std::string& name, const std::string& label, const std::string& window, const FrameStats& s) {
        // fps is 1000 / median, so a 20 ms median shows 50.0; it shows 0 when the median is 0.
        std::printf("%-26s %-11s %13s %7d %10.2f %10.2f %9.1f %9.2f\n", name.c_str(), label.c_str(), window.c_str(),
                    s.frames, s.medianMs, s.p95Ms, s.medianMs > 0 ? 1000.0 / s.medianMs : 0.0, s.meanMs);
    };
    for (const SceneReport& r : f.scenes) {
        // A scene with no frame in the range gets no row.
        if (r.stats.frames == 0) continue;
        row(r.name, r.label, std::to_string(r.start) + "-" + std::to_string(r.end), r.stats);
    }
    row("all frames", "", std::to_string(options.fromMs) + "-" + std::to_string(options.toMs), f.all);
    std::printf("peak memory: %.1f MiB\n", f.memory);
}

// Medians per frame of each part: the driver's time from the timestamp
// queries (on llvmpipe, the rasteriser threads' work included) and the
// drawing thread's own time between the same marks.
void printParts(const FrameProfile& profile, const BenchFigures& f) {
    std::printf("where the frame goes, median ms per frame, GPU (timer queries) / CPU (drawing thread),\n"
                "from the %d frames taken apart (median %.2f ms each):\n",
                static_cast<int>(f.apartTimes.size()), frameStats(f.apartTimes).medianMs);
    std::printf("%-26s %13s %13s %13s %13s\n", "scene", "own", "glow", "edge", "overlay");
    for (int i = 0; i < static_cast<int>(f.scenes.size()); ++i) {
        // Skips a scene with no timed frames or with no collected part sums.
        if (f.scenes[i].stats.frames == 0 || profile.series(i, FramePart::Own).gpuMs.empty()) continue;
        std::printf("%-26s", f.scenes[i].name.c_str());
        for (const auto& p : kParts) {
            const FrameProfile::Series& s = profile.series(i, p.part);
            std::printf("  %5.2f / %5.2f", medianOf(s.gpuMs), medianOf(s.cpuMs));
        }
        std::printf("\n");
    }
    // Effect -1 gives the frame-wide Present and Other series.
    const FrameProfile::Series& present = profile.series(-1, FramePart::Present);
    const FrameProfile::Series& other = profile.series(-1, FramePart::Other);
    std::printf("%-26s  %5.2f / %5.2f\n", "presenting", medianOf(present.gpuMs), medianOf(present.cpuMs));
    std::printf("%-26s  %5.2f / %5.2f\n", "the rest (clear, clock, gaps)", medianOf(other.gpuMs),
                medianOf(other.cpuMs));
}

// Builds the JSON document as one string, so finish writes it in a single step and then checks the
// stream. All numbers use fixed notation with four decimals.
std::string benchJson(const LaunchOptions& options, const HeadlessShow& show, const StartupTimings& startup,
                      const FrameProfile& profile, const BenchFigures& f) {
    const FrameRate& rate = options.fps;
    std::ostringstream j;
    j.setf(std::ios::fixed);
    j.precision(4);
    auto stats = [&](const FrameStats& s) {
        j << "\"frames\": " << s.frames << ", \"median_ms\": " << s.medianMs << ", \"p95_ms\": " << s.p95Ms
          << ", \"median_fps\": " << (s.medianMs > 0 ? 1000.0 / s.medianMs : 0.0) << ", \"mean_ms\": " << s.meanMs;
    };
    j << "{\n  \"width\": " << show.width() << ", \"height\": " << show.height() << ", \"from_ms\": " << options.fromMs
      << ", \"to_ms\": " << options.toMs << ", \"fps\": " << rate.value() << ", \"fps_text\": " << jsonString(rate.text()) << ", \"gl\": " << jsonString(gxBackEndName(options.gl))
      << ", \"interrupted\": " << (f.done < f.frames ? "true" : "false") << ",\n";
    j << "  \"startup_s\": {\"total\": " << f.startupTotal << ", \"before_main\": " << std::max(0.0, f.beforeStart)
      << ", \"window\": " << startup.window << ", \"textures\": " << startup.textures
      << ", \"shaders\": " << startup.shaders << ", \"geometry\": " << startup.geometry
      << ", \"music\": " << startup.music << "},\n";
    j << "  \"scenes\": [\n";
    // Tracks whether a comma is needed, since scenes without frames are skipped.
    bool first = true;
    for (const SceneReport& r : f.scenes) {
        if (r.stats.frames == 0) continue;
        j << (first ? "" : ",\n") << "    {\"name\": " << jsonString(r.name) << ", \"label\": " << jsonString(r.label)
          << ", \"start_ms\": " << r.start << ", \"end_ms\": " << r.end << ", \"layer\": " << r.layer << ", ";
        stats(r.stats);
        // The pointer difference gives r's index in scenes. It matches the effect index the
        // profile is keyed by because measured() adds scenes in effect order.
        const int index = static_cast<int>(&r - f.scenes.data());
        if (profile.series(index, FramePart::Own).gpuMs.size() > 0) {
            j << ", \"parts\": {";
            for (const auto& p : kParts) {
                const FrameProfile::Series& s = profile.series(index, p.part);
                // kParts starts with Own, so only that entry goes without a leading comma.
                j << (p.part == FramePart::Own ? "" : ", ") << "\"" << p.name
                  << "\": {\"gpu_median_ms\": " << medianOf(s.gpuMs) << ", \"cpu_median_ms\": " << medianOf(s.cpuMs) << "}";
            }
            j << "}";
        }
        j << "}";
        first = false;
    }
    j << "\n  ],\n  \"all\": {";
    stats(f.all);
    j << "},\n";
    // Frame-wide entries appear only when the profile collected a frame.
    if (!profile.series(-1, FramePart::Present).gpuMs.empty()) {
        for (FramePart part : {FramePart::Present, FramePart::Other}) {
            const FrameProfile::Series& s = profile.series(-1, part);
            j << "  \"" << (part == FramePart::Present ? "present" : "other") << "\": {\"gpu_median_ms\": "
              << medianOf(s.gpuMs) << ", \"cpu_median_ms\": " << medianOf(s.cpuMs) << "},\n";
        }
    }
    j << "  \"peak_memory_mib\": " << f.memory << "\n}\n";
    return j.str();
}

// The benchmark on the headless run: every frame of the range drawn and
// timed up to gxFinish. Marking a frame's parts makes the driver flush at
// every mark, which costs the frame a little: odd frames are taken apart,
// even frames timed whole, so neither figure disturbs the other.
class BenchRun : public CaptureMode {
public:
    // options and json are held by reference and must outlive the run. The frame count is fixed
    // here from the range on the --fps grid.
    BenchRun(const LaunchOptions& options, std::ofstream& json)
        : options_(options), json_(json), plan_(options.fps, options.fromMs),
          frames_(options.fps.framesFor(options.toMs - options.fromMs)) {}

    bool needsExactSize() const override { return false; }
    // runCapture is handed this pointer, so the start-up stage costs land in startup_ for the
    // report.
    StartupTimings* timings() { return &startup_; }
    void setBeforeStart(double age) { beforeStart_ = age; }

    void started(HeadlessShow& show) override { show_ = &show; }

    // Hands out warm-up steps first. Before the first frame, prepareFrames sets up storage and the
    // profile. After that it gives one Draw step per frame index k, and returns false once all
    // frames_ have been handed out.
    bool next(CaptureStep& step) override {
        if (warmUpStep(plan_, warmedUp_, step)) return true;
        if (k_ == 0) prepareFrames();
        if (k_ >= frames_) return false;
        step.kind = CaptureStep::Draw;
        step.k = k_++;
        return true;
    }

    // Starts the frame clock. On an odd frame with a working profile, the frame's first mark is
    // set too.
    void beforeDraw(const CaptureStep& step) override {
        takenApart_ = profile_.measured() && step.k % 2 == 1;
        t0_ = std::chrono::steady_clock::now();
        if (takenApart_) profile_.beginFrame();
    }

    // gxFinish waits for the asynchronous renderer, so t1_ covers the finished drawing; presenting
    // comes after t1_.
    bool drawn(HeadlessShow&, const CaptureStep&) override {
        gxFinish();
        t1_ = std::chrono::steady_clock::now();
        if (takenApart_) profile_.beginPresent();
        return true;
    }

    // Stores the frame time by index, and timed_ records whether the frame was timed whole. The
    // process age after frame 0 ends the start-up total, and done_ counts the completed frames.
    bool presented(const CaptureStep& step) override {
        if (takenApart_) profile_.endFrame();
        times_[step.k] = std::chrono::duration<double, std::milli>(t1_ - t0_).count();
        timed_[step.k] = !takenApart_;
        if (step.k == 0) firstFrameAge_ = processAgeSeconds();
        done_ = step.k + 1;
        return true;
    }

    // Failures go to the base handling, and an interrupt before any frame was prepared reports
    // nothing. Otherwise the profile is stopped first so in-flight frames are collected, then the
    // report is printed and the JSON written if asked. A run with fewer frames than planned ends
    // with kExitInterrupted unless writing failed. Relies on started() having set show_.
    int finish(const CaptureOutcome& outcome) override {
        if (outcome.failed) return CaptureMode::finish(outcome);
        if (outcome.interrupted && !prepared_) {
            std::fprintf(stderr, "lumivarre: interrupted\n");
            return kExitInterrupted;
        }
        profile_.stop();
        const BenchFigures figures = measured();
        printReport(options_, *show_, startup_, figures);
        if (profile_.measured() && done_ > 0) printParts(profile_, figures);
        int exitCode = kExitDone;
        if (!options_.jsonPath.empty()) {
            json_ << benchJson(options_, *show_, startup_, profile_, figures);
            json_.close();
            // Checked after close so a failed flush to the file also counts.
            if (!json_) {
                printError("cannot write " + options_.jsonPath);
                exitCode = kExitFailure;
            }
        }
        if (done_ < frames_ && exitCode == kExitDone) exitCode = kExitInterrupted;
        return exitCode;
    }

private:
    // Room for every frame, and for every frame each scene will draw in,
    // made before the first.
    void prepareFrames() {
        prepared_ = true;
        // One slot per planned frame, filled by frame index in presented(). The figures read only
        // the first done_ entries.
        times_.assign(static_cast<size_t>(frames_), 0.0);
        timed_.assign(static_cast<size_t>(frames_), 0);
        positions_.resize(static_cast<size_t>(frames_));
        for (int64_t k = 0; k < frames_; ++k) positions_[k] = plan_.positionOf(k);
        std::vector<int64_t> framesOf(static_cast<size_t>(orbGetEffectCount()), 0);
        for (int i = 0; i < orbGetEffectCount(); ++i) {
            const OrbEffectInfo& info = orbGetEffectInfo(i);
            for (int position : positions_) {
                // The bool adds 1 per frame whose position lies in the scene's window, ends
                // included. These counts size the profile's per-scene series.
                framesOf[i] += position >= static_cast<long>(info.start) && position <= static_cast<long>(info.end);
            }
        }
        // Without timestamp queries the run continues and the parts table is left out.
        if (!profile_.start(framesOf, frames_)) {
            std::fprintf(stderr, "lumivarre: the driver has no timestamp queries; frame parts are not timed\n");
        }
    }

    // Per scene: every frame in which it was drawn (several scenes share frames).
    BenchFigures measured() const {
        BenchFigures f;
        f.frames = frames_;
        f.done = done_;
        std::vector<double> timedTimes;
        // Whole-timed frames go to the overall figures; taken-apart frames go only to the median
        // shown above the parts table.
        for (int64_t k = 0; k < done_; ++k) (timed_[k] ? timedTimes : f.apartTimes).push_back(times_[k]);
        for (int i = 0; i < orbGetEffectCount(); ++i) {
            const OrbEffectInfo& info = orbGetEffectInfo(i);
            // The name is the demangled dynamic type of the scene object.
            SceneReport r{demangledName(typeid(*info.effect)), info.label, info.start, info.end, info.layer, {}};
            std::vector<double> mine;
            for (int64_t k = 0; k < done_; ++k) {
                // Only whole-timed frames inside the inclusive window count, and overlapping
                // scenes share a frame.
                if (timed_[k] && positions_[k] >= static_cast<long>(info.start) &&
                    positions_[k] <= static_cast<long>(info.end)) {
                    mine.push_back(times_[k]);
                }
            }
            r.stats = frameStats(mine);
            f.scenes.push_back(r);
        }
        f.all = frameStats(timedTimes);
        f.memory = peakMemoryMiB();
        f.beforeStart = beforeStart_;
        // Falls back to 0 if the first frame never completed or its process age was unreadable.
        f.startupTotal = firstFrameAge_ >= 0 ? firstFrameAge_ : 0;
        return f;
    }

    const LaunchOptions& options_;
    // Opened in runBench and still open here; finish writes and closes it.
    std::ofstream& json_;
    const FramePlan plan_;
    const int64_t frames_;
    // Null until started() hands over the show; finish dereferences it.
    HeadlessShow* show_ = nullptr;
    StartupTimings startup_;
    FrameProfile profile_;
    bool warmedUp_ = false;
    bool prepared_ = false;
    // Index of the next frame to hand out, while done_ counts the frames presented.
    int64_t k_ = 0;
    int64_t done_ = 0;
    // Set in beforeDraw and read by drawn and presented for the same frame, so the three calls
    // must come in that order for each step.
    bool takenApart_ = false;
    std::chrono::steady_clock::time_point t0_, t1_;
    std::vector<double> times_;
    std::vector<char> timed_;
    std::vector<int> positions_;
    double beforeStart_ = 0;
    // -1 until frame 0 is presented.
    double firstFrameAge_ = -1;
};

}  // namespace

// Opens the JSON output, records the process age before start-up, and hands the run to runCapture,
// whose result it returns.
int runBench(const LaunchOptions& options, const std::string& archive) {
    // Opened first, so an unwritable path is refused before minutes of work.
    std::ofstream json;
    if (!options.jsonPath.empty()) {
        json.open(options.jsonPath);
        if (!json) {
            printError("--json: cannot write " + options.jsonPath);
            return kExitFailure;
        }
    }
    BenchRun run(options, json);
    // Measured before runCapture starts the show, so the report can split off the time before
    // main.
    run.setBeforeStart(processAgeSeconds());
    return runCapture(options, archive, run, run.timings());
}
