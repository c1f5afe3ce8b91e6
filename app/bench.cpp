// The benchmark mode. Frame times cover the whole frame body (timer, clear,
// every active scene) up to glFinish, since llvmpipe renders asynchronously.
#include "app/bench.h"

#include <GL/gl.h>
#include <cxxabi.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include "app/frame_profile.h"
#include "app/headless_driver.h"
#include "engine/orbisane.h"

namespace {

// Turns the mangled name of a type into a readable one through the C++ ABI demangler. If
// demangling fails (status not 0 or a null result), the raw mangled name is kept. The demangler's
// buffer is released with free, which also accepts the null it returns on failure.
std::string demangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Wraps the text in double quotes for the JSON report and puts a backslash before each quote and
// each backslash inside it. Every other character passes through unchanged, so a\b comes out as
// "a\\b".
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Gives the largest resident set this process has reached so far, in MiB. It returns 0 when
// getrusage fails, so the report still prints.
double peakMemoryMiB() {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss / 1024.0;  // KiB on Linux
}

// One row of the per-scene table: the scene's class name, its label, its music window in ms (both
// ends count when frames are matched), its layer, and the statistics of the whole-timed frames
// that fell in that window.
struct SceneReport {
    std::string name;
    std::string label;
    unsigned long start;
    unsigned long end;
    int layer;
    FrameStats stats;
};

}  // namespace

// The times are taken by value, so the sort below leaves the caller's vector untouched. An empty
// input gives frames 0 and every figure at its zero default.
FrameStats frameStats(std::vector<double> times) {
    FrameStats s;
    s.frames = static_cast<int>(times.size());
    if (times.empty()) return s;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // An odd count takes the middle element; an even count takes the mean of the two middle ones,
    // so times 1, 2, 3, 4 give 2.5.
    s.medianMs = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    // Nearest-rank 95th percentile: the rank is ceil(0.95 n), clamped to 1..n and turned into an
    // index. With 10 frames the rank is 10, so p95 is the slowest frame; with 1 frame it is that
    // frame.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95Ms = times[std::min(n, std::max<size_t>(rank, 1)) - 1];
    double sum = 0;
    for (double t : times) sum += t;
    s.meanMs = sum / static_cast<double>(n);
    return s;
}

// Gives this process's age in seconds by comparing its start time in /proc/self/stat (clock ticks
// since boot) with the boot-time clock now. It returns -1 when the file, the field or the clock
// cannot be read.
double processAgeSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // Field 2 (the command) may hold blanks; fields after it are plain.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    // close + 2 skips the ')' and the blank after it, so the stream begins at field 3.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    // Counts fields from 3 up to 22, the start time. If the line runs out first, startTicks stays
    // 0 and the function returns -1.
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
    }
    if (startTicks == 0) return -1;
    struct timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // Both values count from boot. For example, now at 5000.5 s and startTicks 499900 at 100 ticks
    // per second give 5000.5 - 4999.0 = 1.5 s.
    return now.tv_sec + now.tv_nsec * 1e-9 - startTicks / ticks;
}

// Runs the show headless over the requested music range and times each frame, then prints the
// report and writes the JSON file if asked. It returns 0 on success, 1 on a failure or unwritable
// output, and kExitInterrupted when the run was stopped early.
int runBench(const LaunchOptions& options, const std::string& archive) {
    const FrameRate rate = options.fps;
    HeadlessShow show;
    StartupTimings startup;
    int exitCode = 0;
    // Opened first, so an unwritable path is refused before minutes of work.
    std::ofstream out;
    if (!options.jsonPath.empty()) {
        out.open(options.jsonPath);
        if (!out) {
            std::fprintf(stderr, "lumivarre: --json: cannot write %s\n", options.jsonPath.c_str());
            return 1;
        }
    }
    try {
        // Taken before start-up so the report can split off the part spent before main.
        const double beforeStart = processAgeSeconds();
        // Fills startup with the cost of each start-up stage printed below.
        show.start(options, archive, &startup);
        const FramePlan plan(rate, options.fromMs);
        // A false return means the run was interrupted during warm-up. The show is stopped here
        // because this path returns before the stop at the end.
        if (!show.warmUp(plan)) {
            show.stop();
            std::fprintf(stderr, "lumivarre: interrupted\n");
            return kExitInterrupted;
        }
        // Number of frames on the --fps grid covering fromMs..toMs. times and positions get one
        // slot per frame, filled by index.
        const int64_t frames = rate.framesFor(options.toMs - options.fromMs);
        std::vector<double> times(static_cast<size_t>(frames));
        std::vector<int> positions(static_cast<size_t>(frames));
        // Each frame's music position in ms, used below to match frames to scene windows.
        for (int64_t k = 0; k < frames; ++k) positions[k] = plan.positionOf(k);
        // Room for every frame each scene will draw in, made before the first.
        std::vector<int64_t> framesOf(static_cast<size_t>(orbGetEffectCount()), 0);
        for (int i = 0; i < orbGetEffectCount(); ++i) {
            const OrbEffectInfo& info = orbGetEffectInfo(i);
            for (int position : positions) {
                // The bool adds 1 when the frame's position lies in the scene's window, both ends
                // included.
                framesOf[i] += position >= static_cast<long>(info.start) && position <= static_cast<long>(info.end);
            }
        }
        FrameProfile profile;
        // Without timestamp queries the run carries on, and the per-part table is printed only
        // when profile.measured() holds.
        if (!profile.start(framesOf, frames)) {
            std::fprintf(stderr, "lumivarre: the driver has no timestamp queries; frame parts are not timed\n");
        }
        double firstFrameAge = -1;
        int64_t done = 0;
        // Marking a frame's parts makes the driver flush at every mark, which
        // costs the frame a little: odd frames are taken apart, even frames
        // timed whole, so neither figure disturbs the other.
        std::vector<char> timed(static_cast<size_t>(frames), 0);
        for (int64_t k = 0; k < frames; ++k) {
            if (platformInterrupted()) break;
            // A frame is taken apart only when the profile works, so without it every frame is
            // timed whole.
            const bool takenApart = profile.measured() && k % 2 == 1;
            // t0..t1 spans drawFrame and glFinish. present() falls after t1 and is left out of the
            // frame time.
            const auto t0 = std::chrono::steady_clock::now();
            if (takenApart) profile.beginFrame();
            show.drawFrame(plan.positionOf(k), plan.timeOf(k), plan.deltaOf(k));
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            if (takenApart) profile.beginPresent();
            show.present();
            if (takenApart) profile.endFrame();
            times[k] = std::chrono::duration<double, std::milli>(t1 - t0).count();
            timed[k] = !takenApart;
            // The process age right after the first frame is presented is the end point of the
            // start-up total.
            if (k == 0) firstFrameAge = processAgeSeconds();
            // done counts completed frames, so an interrupted run reports only those.
            done = k + 1;
        }
        // Collects the frames whose queries are still outstanding before any series is read.
        profile.stop();
        std::vector<double> timedTimes, apartTimes;
        // Whole-timed frames feed the statistics. Taken-apart frames are kept only for the median
        // shown above the parts table.
        for (int64_t k = 0; k < done; ++k) (timed[k] ? timedTimes : apartTimes).push_back(times[k]);

        // Per scene: every frame in which it was drawn (several scenes share frames).
        std::vector<SceneReport> scenes;
        for (int i = 0; i < orbGetEffectCount(); ++i) {
            const OrbEffectInfo& info = orbGetEffectInfo(i);
            // The name is the demangled dynamic type of the scene object, read through the
            // pointer. stats starts empty and is filled below.
            SceneReport r{demangledName(typeid(*info.effect)), info.label, info.start, info.end, info.layer, {}};
            std::vector<double> mine;
            for (int64_t k = 0; k < done; ++k) {
                // Only whole-timed frames count, so the extra flushes in taken-apart frames do not
                // inflate scene figures. One frame can count for several overlapping scenes.
                if (timed[k] && positions[k] >= static_cast<long>(info.start) &&
                    positions[k] <= static_cast<long>(info.end)) {
                    mine.push_back(times[k]);
                }
            }
            r.stats = frameStats(mine);
            scenes.push_back(r);
        }
        const FrameStats all = frameStats(timedTimes);
        const double memory = peakMemoryMiB();
        // Falls back to 0 when no frame was drawn or the process age could not be read.
        const double startupTotal = firstFrameAge >= 0 ? firstFrameAge : 0;
        const double parts = startup.window + startup.textures + startup.shaders + startup.geometry + startup.music;

        std::printf("lumivarre --bench: %dx%d, music %d..%d ms, %lld frames at %s fps of show time%s\n",
                    show.width(), show.height(), options.fromMs, options.toMs, static_cast<long long>(done),
                    rate.text().c_str(), done < frames ? " (interrupted)" : "");
        std::printf("start-up: %.3f s from process start to the first frame\n", startupTotal);
        std::printf("  %-34s %8.3f s\n", "before main (libraries)", beforeStart > 0 ? beforeStart : 0.0);
        std::printf("  %-34s %8.3f s\n", "window, context, archive, song", startup.window);
        std::printf("  %-34s %8.3f s\n", "textures", startup.textures);
        std::printf("  %-34s %8.3f s\n", "render targets and shaders", startup.shaders);
        std::printf("  %-34s %8.3f s\n", "scene geometry", startup.geometry);
        std::printf("  %-34s %8.3f s\n", "timer and music start", startup.music);
        std::printf("  %-34s %8.3f s\n", "warm-up and first frame",
                    std::max(0.0, startupTotal - parts - std::max(0.0, beforeStart)));
        std::printf("%-26s %-11s %13s %7s %10s %10s %9s %9s\n", "scene", "label", "music ms", "frames", "median ms",
                    "p95 ms", "fps", "mean ms");
        auto row = [](const std::string& name, const std::string& label, const std::string& window,
                      const FrameStats& s) {
            // fps is 1000 over the median, so a 16.67 ms median shows 60.0; it shows 0 when there
            // is no median.
            std::printf("%-26s %-11s %13s %7d %10.2f %10.2f %9.1f %9.2f\n", name.c_str(), label.c_str(),
                        window.c_str(), s.frames, s.medianMs, s.p95Ms, s.medianMs > 0 ? 1000.0 / s.medianMs : 0.0,
                        s.meanMs);
        };
        for (const SceneReport& r : scenes) {
            // Scenes with no frame in the range are left out.
            if (r.stats.frames == 0) continue;
            row(r.name, r.label, std::to_string(r.start) + "-" + std::to_string(r.end), r.stats);
        }
        row("all frames", "", std::to_string(options.fromMs) + "-" + std::to_string(options.toMs), all);
        std::printf("peak memory: %.1f MiB\n", memory);

        // Medians per frame of each part: the driver's time from the timestamp
        // queries (on llvmpipe, the rasteriser threads' work included) and the
        // drawing thread's own time between the same marks.
        auto median = [](const std::vector<float>& values) {
            // Series hold floats, which are widened to double for frameStats. An empty series
            // gives 0.
            return frameStats(std::vector<double>(values.begin(), values.end())).medianMs;
        };
        static const struct {
            FramePart part;
            const char* name;
        } kParts[] = {{FramePart::Own, "own"}, {FramePart::Glow, "glow"}, {FramePart::Edge, "edge"},
                      {FramePart::Overlay, "overlay"}};
        // The parts table appears only when timestamp queries worked and at least one frame was
        // drawn.
        if (profile.measured() && done > 0) {
            std::printf("where the frame goes, median ms per frame, GPU (timer queries) / CPU (drawing thread),\n"
                        "from the %d frames taken apart (median %.2f ms each):\n",
                        static_cast<int>(apartTimes.size()), frameStats(apartTimes).medianMs);
            std::printf("%-26s %13s %13s %13s %13s\n", "scene", "own", "glow", "edge", "overlay");
            for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
                // Skips scenes with no collected part sums, such as scenes drawn only in
                // whole-timed frames.
                if (scenes[i].stats.frames == 0 || profile.series(i, FramePart::Own).gpuMs.empty()) continue;
                std::printf("%-26s", scenes[i].name.c_str());
                for (const auto& p : kParts) {
                    const FrameProfile::Series& s = profile.series(i, p.part);
                    std::printf("  %5.2f / %5.2f", median(s.gpuMs), median(s.cpuMs));
                }
                std::printf("\n");
            }
            // Index -1 selects the two frame-wide series instead of a scene's.
            const FrameProfile::Series& present = profile.series(-1, FramePart::Present);
            const FrameProfile::Series& other = profile.series(-1, FramePart::Other);
            std::printf("%-26s  %5.2f / %5.2f\n", "presenting", median(present.gpuMs), median(present.cpuMs));
            std::printf("%-26s  %5.2f / %5.2f\n", "the rest (clear, clock, gaps)", median(other.gpuMs),
                        median(other.cpuMs));
        }

        if (!options.jsonPath.empty()) {
            std::ostringstream j;
            // Every number the stream writes uses fixed notation with four decimals.
            j.setf(std::ios::fixed);
            j.precision(4);
            auto stats = [&](const FrameStats& s) {
                j << "\"frames\": " << s.frames << ", \"median_ms\": " << s.medianMs << ", \"p95_ms\": " << s.p95Ms
                  << ", \"median_fps\": " << (s.medianMs > 0 ? 1000.0 / s.medianMs : 0.0)
                  << ", \"mean_ms\": " << s.meanMs;
            };
            j << "{\n  \"width\": " << show.width() << ", \"height\": " << show.height()
              << ", \"from_ms\": " << options.fromMs << ", \"to_ms\": " << options.toMs
              << ", \"fps\": " << rate.value() << ", \"fps_text\": " << jsonString(rate.text())
              << ", \"interrupted\": " << (done < frames ? "true" : "false") << ",\n";
            j << "  \"startup_s\": {\"total\": " << startupTotal << ", \"before_main\": " << std::max(0.0, beforeStart)
              << ", \"window\": " << startup.window << ", \"textures\": " << startup.textures
              << ", \"shaders\": " << startup.shaders << ", \"geometry\": " << startup.geometry
              << ", \"music\": " << startup.music << "},\n";
            j << "  \"scenes\": [\n";
            // first keeps the comma off the first object, since skipped scenes make the loop
            // position unusable for that.
            bool first = true;
            for (const SceneReport& r : scenes) {
                if (r.stats.frames == 0) continue;
                j << (first ? "" : ",\n") << "    {\"name\": " << jsonString(r.name)
                  << ", \"label\": " << jsonString(r.label) << ", \"start_ms\": " << r.start
                  << ", \"end_ms\": " << r.end << ", \"layer\": " << r.layer << ", ";
                stats(r.stats);
                // Gives r's position in scenes. This equals its effect index because scenes were
                // built in effect order, and the profile is indexed by it.
                const int index = static_cast<int>(&r - scenes.data());
                if (profile.series(index, FramePart::Own).gpuMs.size() > 0) {
                    j << ", \"parts\": {";
                    for (const auto& p : kParts) {
                        const FrameProfile::Series& s = profile.series(index, p.part);
                        // Own goes without a leading comma because it is the first entry of
                        // kParts.
                        j << (p.part == FramePart::Own ? "" : ", ") << "\"" << p.name
                          << "\": {\"gpu_median_ms\": " << median(s.gpuMs) << ", \"cpu_median_ms\": " << median(s.cpuMs)
                          << "}";
                    }
                    j << "}";
                }
                j << "}";
                first = false;
            }
            j << "\n  ],\n  \"all\": {";
            stats(all);
            j << "},\n";
            // The Present and Other entries appear only when the profile gathered at least one
            // frame.
            if (!profile.series(-1, FramePart::Present).gpuMs.empty()) {
                for (FramePart part : {FramePart::Present, FramePart::Other}) {
                    const FrameProfile::Series& s = profile.series(-1, part);
                    j << "  \"" << (part == FramePart::Present ? "present" : "other") << "\": {\"gpu_median_ms\": "
                      << median(s.gpuMs) << ", \"cpu_median_ms\": " << median(s.cpuMs) << "},\n";
                }
            }
            j << "  \"peak_memory_mib\": " << memory << "\n}\n";
            out << j.str();
            out.close();
            // Checked after close so a failure to flush the buffered text to the file is caught
            // too.
            if (!out) {
                std::fprintf(stderr, "lumivarre: cannot write %s\n", options.jsonPath.c_str());
                exitCode = 1;
            }
        }
        // An interrupted run keeps exit code 1 if writing the file failed; otherwise it reports
        // kExitInterrupted.
        if (done < frames && exitCode == 0) exitCode = kExitInterrupted;
    } catch (...) {
        // Any exception in the run lands here, is logged, and becomes exit code 1. The show is
        // still stopped below.
        logShowFailure();
        exitCode = 1;
    }
    show.stop();
    return exitCode;
}
