// Command-line parsing. Every value arrives as text and is checked here, so
// the messages name the option and the value the user typed.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

bool parseInt(const std::string& text, long long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

// Reads an integer option within [lo, hi]; sets `error` and returns false otherwise.
bool intOption(const char* name, const std::string& text, int lo, int hi, int& out, std::string& error) {
    long long v = 0;
    if (!parseInt(text, v)) {
        error = std::string(name) + ": '" + text + "' is not a whole number";
        return false;
    }
    if (v < lo || v > hi) {
        error = std::string(name) + ": " + text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool parseResolution(const std::string& text, int& w, int& h, std::string& error) {
    const auto x = text.find_first_of("xX");
    long long a = 0, b = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), a) || !parseInt(text.substr(x + 1), b) ||
        text[0] == '+' || text[0] == '-' || text[x + 1] == '+' || text[x + 1] == '-') {
        error = "--resolution: '" + text + "' is not WIDTHxHEIGHT (for example 1280x720)";
        return false;
    }
    constexpr long long kMaxSide = kMaxPictureSide;
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) {
        error = "--resolution: " + text + " is outside 1x1..16384x16384";
        return false;
    }
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool parseAspect(const std::string& text, int& aspect, std::string& error) {
    static const char* const kNames[] = {"4:3", "16:10", "16:9"};
    for (int i = 0; i < 3; ++i) {
        if (text == kNames[i]) {
            aspect = i;
            return true;
        }
    }
    error = "--aspect: '" + text + "' is not one of 4:3, 16:10, 16:9";
    return false;
}

// "8000,1250,13500": moments in ms within the show, each once, sorted.
bool parseMoments(const std::string& text, std::vector<int>& moments, std::string& error) {
    moments.clear();
    size_t at = 0;
    while (true) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.empty()) {
            error = "--screenshot: '" + text + "' has an empty moment (write MS or MS,MS,...)";
            return false;
        }
        int ms = 0;
        if (!intOption("--screenshot", item, 0, kShowEndMs, ms, error)) return false;
        moments.push_back(ms);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::sort(moments.begin(), moments.end());
    const auto twice = std::adjacent_find(moments.begin(), moments.end());
    if (twice != moments.end()) {
        // Both would be written to the same file name.
        error = "--screenshot: " + std::to_string(*twice) + " is given twice";
        return false;
    }
    return true;
}

// The message quotes what the user typed: control characters in it (a value
// with a line break, say) are written as escapes, so the message stays one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>frame rate
// ---------------------------------------------------------------------------

int64_t FrameRate::frameOffsetMs(int64_t k) const {
    // round(k * 1000 * den / num), halves away from zero, in integers so that
    // 60000/1001 lands on the same millisecond on every machine.
    const int64_t n = k * 1000 * den;
    return (2 * n + num) / (2 * num);
}

int64_t FrameRate::framesFor(int64_t durationMs) const {
    if (durationMs <= 0) return 0;
    const int64_t n = durationMs * num;
    const int64_t d = 1000 * den;
    return (n + d - 1) / d;
}

std::string FrameRate::text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

bool parseFrameRate(const std::string& text, FrameRate& rate, std::string& error) {
    error = "--fps: '" + text + "' is not a frame rate between 1 and 1000 (for example 30, 60 or 60000/1001)";
    long long num = 0, den = 1;
    const auto slash = text.find('/');
    const auto dot = text.find('.');
    if (slash != std::string::npos) {
        if (!parseInt(text.substr(0, slash), num) || !parseInt(text.substr(slash + 1), den)) return false;
    } else if (dot != std::string::npos) {
        const std::string whole = text.substr(0, dot), frac = text.substr(dot + 1);
        if (frac.empty() || frac.size() > 6 || frac.find_first_not_of("0123456789") != std::string::npos) return false;
        if (!parseInt(whole.empty() ? "0" : whole, num)) return false;
        for (size_t i = 0; i < frac.size(); ++i) {
            num = num * 10 + (frac[i] - '0');
            den *= 10;
        }
    } else if (!parseInt(text, num)) {
        return false;
    }
    if (num <= 0 || den <= 0 || num > 1000000000LL || den > 1000000000LL) return false;
    if (num > 1000 * den || num < den) return false;  // 1..1000 fps
    const long long g = std::gcd(num, den);
    rate.num = num / g;
    rate.den = den / g;
    error.clear();
    return true;
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int nearestAspectRatio(int width, int height) {
    static const double kShapes[] = {4.0 / 3.0, 16.0 / 10.0, 16.0 / 9.0};
    const double shape = static_cast<double>(width) / static_cast<double>(height);
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(std::log(shape / kShapes[i])) < std::fabs(std::log(shape / kShapes[best]))) best = i;
    }
    return best;
}

SheetLayout sheetLayout(int fromMs, int toMs, int everyMs, int columns, int tileWidth, int tileHeight) {
    SheetLayout l;
    if (everyMs <= 0 || columns <= 0 || toMs <= fromMs) return l;
    l.tiles = (toMs - fromMs + everyMs - 1) / everyMs;
    l.columns = std::min(columns, l.tiles);
    l.rows = (l.tiles + l.columns - 1) / l.columns;
    l.width = static_cast<int64_t>(l.columns) * tileWidth + static_cast<int64_t>(l.columns - 1) * kSheetGap;
    l.height = static_cast<int64_t>(l.rows) * tileHeight + static_cast<int64_t>(l.rows - 1) * kSheetGap;
    return l;
}

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string defaultDataPath(const std::string& programDir) {
    // Beside the program first, so a build folder always runs its own archive
    // even when an installed copy exists; then the share folder of the tree
    // the program was installed into, found from where the program is, so
    // that one build installs under any prefix.
    struct stat st;
    if (!programDir.empty()) {
        for (const std::string& candidate :
             {programDir + "/data.pak", programDir + "/" + LUMIVARRE_DATA_FROM_PROGRAM + "/data.pak"}) {
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
        }
    }
    return "data.pak";
}

// ---------------------------------------------------------------------------
// >>parse
// ---------------------------------------------------------------------------

CommandLineResult parseCommandLine(int argc, const char* const* argv, LaunchOptions& o) {
    CommandLineResult result;
    CLI::App app("Lumivarre: a real-time audiovisual show. Without options the setup dialog "
                 "chooses the display, then the show plays to the end of the music "
                 "(Escape fades it out).",
                 "lumivarre");
    app.set_version_flag("--version", std::string("lumivarre ") + LUMIVARRE_VERSION);
    app.get_formatter()->column_width(34);

    std::string resolution = "1024x768", aspect, fsaa = "2", start = "0", screenshot, fps = "60";
    std::string from = "0", to = std::to_string(kShowEndMs), vsync = "on", audioOffset = "0", displayIndex = "0";

    const std::string display = "Display (with --no-dialog, or for the headless modes)";
    auto* noDialog = app.add_flag("--no-dialog", o.noDialog, "Skip the setup dialog; the options below choose")
                         ->group(display);
    auto* optResolution = app.add_option("--resolution", resolution, "Window or picture size WxH (any size)")
                              ->default_str("1024x768")->type_name("WxH")->group(display);
    auto* optAspect = app.add_option("--aspect", aspect,
                                     "Picture aspect 4:3, 16:10 or 16:9 (default: nearest the resolution's shape)")
                          ->type_name("4:3|16:10|16:9")->group(display);
    auto* optFsaa = app.add_option("--fsaa", fsaa, "Antialiasing samples 0..16 (the driver may offer fewer)")
                        ->default_str("2")->type_name("N")->group(display);
    auto* optWindowed = app.add_flag("--windowed", o.windowed, "A window instead of full screen")->group(display);
    auto* optMute = app.add_flag("--mute", o.mute, "No sound (a video gets no audio track)")->group(display);
    auto* optNoOnTop = app.add_flag("--no-on-top", o.noOnTop, "Do not keep the window above others")->group(display);

    const std::string live = "Live playback";
    auto* optStart = app.add_option("--start", start, "Begin at music position MS")->default_str("0")->type_name("MS")->group(live);
    auto* optVsync = app.add_option("--vsync", vsync, "Wait for the display's refresh: on or off")
                         ->default_str("on")->type_name("on|off")->group(live);
    auto* optOffset = app.add_option("--audio-offset", audioOffset,
                                     "Shift the picture against the sound by MS (positive: picture earlier, for a display that lags)")
                          ->default_str("0")->type_name("MS")->group(live);
    auto* optDisplay = app.add_option("--display", displayIndex,
                                      "The monitor to show on (and to open the dialog on): 0 is the primary")
                           ->default_str("0")->type_name("N")->group(live);
    auto* optStats = app.add_option("--stats", o.statsPath, "Also write one CSV row of timings per frame")
                         ->type_name("FILE.csv")->group(live);

    auto* optData = app.add_option("--data", o.dataPath, "The data archive (default: data.pak beside the program, else in the install's share folder, else here)")
        ->type_name("FILE")->group("Data");

    const std::string headless = "Headless (no display needed)";
    auto* optShot = app.add_option("--screenshot", screenshot,
                                   "Write the frame at music position MS to --output; several moments "
                                   "(MS,MS,...) go into the folder --output as <MS in six digits>.png, from one run")
                        ->type_name("MS[,MS...]")->group(headless);
    auto* optOutput = app.add_option("--output", o.outputPath, "PNG file for --screenshot (a folder for several moments)")
                          ->type_name("FILE.png|DIR")->group(headless);
    std::string every = "10000", columns = "4";
    auto* optSheet = app.add_option("--contact-sheet", o.contactSheetPath,
                                    "One PNG of the show (or --from/--to) as a grid of frames every --every ms, "
                                    "each tile --resolution in size (default 320x180 here) and labelled m:ss")
                         ->type_name("FILE.png")->group(headless);
    auto* optEvery = app.add_option("--every", every, "Milliseconds between contact-sheet tiles")
                         ->default_str("10000")->type_name("MS")->group(headless);
    auto* optColumns = app.add_option("--columns", columns, "Tiles in a row of the contact sheet")
                           ->default_str("4")->type_name("N")->group(headless);
    auto* optRender = app.add_option("--render", o.renderPath,
                                     "Render to OUT: .mp4 .mkv .mov .webm make a video with sound, "
                                     "anything else a folder of PNG frames and audio.wav")
                          ->type_name("OUT")->group(headless);
    auto* optFps = app.add_option("--fps", fps, "Frames per second of show time: 30, 60, 60000/1001, ...")
                       ->default_str("60")->type_name("F")->group(headless);
    auto* optFrom = app.add_option("--from", from, "First music position in ms (render, contact sheet, bench)")
                        ->default_str("0")->type_name("MS")->group(headless);
    auto* optTo = app.add_option("--to", to, "End music position in ms, not included (render, contact sheet, bench)")
                      ->default_str(std::to_string(kShowEndMs))->type_name("MS")->group(headless);
    auto* optProgress = app.add_flag("--progress", o.progress, "Progress bar even when stderr is not a terminal")
                            ->group(headless);
    std::string crf, preset;
    auto* optCrf = app.add_option("--crf", crf,
                                  "Video quality, lower is better: 0..51 for H.264 (default 18), 0..63 for VP9 (default 30)")
                       ->type_name("N")->group(headless);
    auto* optPreset = app.add_option("--preset", preset,
                                     "H.264 encoder speed: ultrafast superfast veryfast faster fast medium slow "
                                     "slower veryslow (default veryfast)")
                          ->type_name("NAME")->group(headless);
    std::string segment, jobs = "1";
    std::vector<std::string> join;
    auto* optSegment = app.add_option("--segment", segment,
                                      "With --render: only the K-th of N consecutive pieces of the frames "
                                      "(frame numbers as in the whole render; K from 1)")
                           ->type_name("K/N")->group(headless);
    auto* optJobs = app.add_option("--jobs", jobs, "With --render: N pieces rendered side by side, then joined")
                        ->default_str("1")->type_name("N")->group(headless);
    auto* optJoin = app.add_option("--join", join,
                                   "Join the video pieces of one --segment render into OUT without re-encoding, "
                                   "with the sound of the whole range")
                        ->expected(2, -1)->type_name("OUT PIECE...")->group(headless);
    bool bench = false;
    auto* optBench = app.add_flag("--bench", bench, "Time start-up and every scene's frames (at --fps of show time)")
                         ->group(headless);
    auto* optJson = app.add_option("--json", o.jsonPath, "Also write the --bench figures as JSON")->type_name("FILE")->group(headless);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.out = app.help();
        return result;
    } catch (const CLI::CallForAllHelp&) {
        result.out = app.help("", CLI::AppFormatMode::All);
        return result;
    } catch (const CLI::CallForVersion& e) {
        result.out = std::string(e.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        result.exitCode = 2;
        result.error = oneLine(std::string("lumivarre: ") + e.what() + " (see --help)");
        return result;
    }

    auto fail = [&](const std::string& message) {
        result.run = false;
        result.exitCode = 2;
        result.error = oneLine("lumivarre: " + message);
        return result;
    };
    std::string error;

    // Which mode: at most one of the headless ones.
    int modes = (optShot->count() > 0) + (optSheet->count() > 0) + (optRender->count() > 0) + (optJoin->count() > 0) +
                (bench ? 1 : 0);
    if (modes > 1) return fail("--screenshot, --contact-sheet, --render, --join and --bench cannot be combined");
    if (optJoin->count()) o.mode = RunMode::Join;
    if (optShot->count()) o.mode = RunMode::Screenshot;
    if (optSheet->count()) o.mode = RunMode::ContactSheet;
    if (optRender->count()) o.mode = RunMode::Render;
    if (bench) o.mode = RunMode::Bench;
    (void)optBench;

    // Options that only make sense with some modes.
    struct Needs {
        CLI::Option* option;
        bool allowed;
        const char* with;
    };
    const bool show = o.mode == RunMode::Show;
    const bool sheet = o.mode == RunMode::ContactSheet;
    const Needs needs[] = {
        {optOutput, o.mode == RunMode::Screenshot, "--screenshot"},
        {optFps, o.mode != RunMode::Show, "--screenshot, --contact-sheet, --render or --bench"},
        {optFrom, o.mode == RunMode::Render || sheet || o.mode == RunMode::Bench,
         "--render, --contact-sheet or --bench"},
        {optTo, o.mode == RunMode::Render || sheet || o.mode == RunMode::Bench, "--render, --contact-sheet or --bench"},
        {optEvery, sheet, "--contact-sheet"},
        {optSegment, o.mode == RunMode::Render, "--render"},
        {optJobs, o.mode == RunMode::Render, "--render"},
        {optResolution, o.mode != RunMode::Join, "the modes that draw (not with --join)"},
        {optAspect, o.mode != RunMode::Join, "the modes that draw (not with --join)"},
        {optFsaa, o.mode != RunMode::Join, "the modes that draw (not with --join)"},
        {optColumns, sheet, "--contact-sheet"},
        {optProgress, o.mode == RunMode::Render || sheet, "--render or --contact-sheet"},
        {optCrf, o.mode == RunMode::Render, "--render"},
        {optPreset, o.mode == RunMode::Render, "--render"},
        {optJson, o.mode == RunMode::Bench, "--bench"},
        {optStart, show, "live playback (not with --screenshot, --render or --bench)"},
        {optVsync, show, "live playback (not with --screenshot, --render or --bench)"},
        {optOffset, show, "live playback (not with --screenshot, --render or --bench)"},
        {optDisplay, show, "live playback (not with --screenshot, --render or --bench)"},
        {optStats, show, "live playback (not with --screenshot, --render or --bench)"},
        {optWindowed, show, "live playback (not with --screenshot, --render or --bench)"},
        {optNoOnTop, show, "live playback (not with --screenshot, --render or --bench)"},
    };
    for (const Needs& n : needs) {
        if (n.option->count() && !n.allowed) return fail(n.option->get_name() + " only works with " + n.with);
    }
    // Without --no-dialog the dialog chooses the display; a flag would be ignored.
    if (show && !o.noDialog) {
        for (CLI::Option* opt : {optResolution, optAspect, optFsaa, optWindowed, optMute, optNoOnTop}) {
            if (opt->count()) return fail(opt->get_name() + " needs --no-dialog (otherwise the setup dialog chooses)");
        }
    }
    (void)noDialog;  // harmless in the headless modes, which never show the dialog

    // Tiles are small unless asked otherwise: a sheet of the whole show at
    // the window's size would be enormous.
    if (sheet && !optResolution->count()) resolution = "320x180";
    if (!parseResolution(resolution, o.width, o.height, error)) return fail(error);
    o.aspectRatio = nearestAspectRatio(o.width, o.height);
    if (optAspect->count() && !parseAspect(aspect, o.aspectRatio, error)) return fail(error);
    if (!intOption("--fsaa", fsaa, 0, 16, o.fsaaSamples, error)) return fail(error);
    if (!intOption("--start", start, 0, kShowEndMs - 1, o.startMs, error)) return fail(error);
    if (vsync == "on") {
        o.vsync = true;
    } else if (vsync == "off") {
        o.vsync = false;
    } else {
        return fail("--vsync: '" + vsync + "' is not on or off");
    }
    if (!intOption("--audio-offset", audioOffset, -10000, 10000, o.audioOffsetMs, error)) return fail(error);
    // Whether the display exists is asked of the desktop when the show starts.
    if (!intOption("--display", displayIndex, 0, 63, o.display, error)) return fail(error);
    if (optStats->count() && o.statsPath.empty()) return fail("--stats: the path is empty");
    if (!parseFrameRate(fps, o.fps, error)) return fail(error);
    if (!intOption("--from", from, 0, kShowEndMs - 1, o.fromMs, error)) return fail(error);
    if (!intOption("--to", to, 1, kShowEndMs, o.toMs, error)) return fail(error);
    if (o.fromMs >= o.toMs) return fail("--from " + from + " must lie before --to " + to);

    if (o.mode == RunMode::Screenshot) {
        if (!parseMoments(screenshot, o.screenshotMoments, error)) return fail(error);
        if (o.outputPath.empty()) return fail("--screenshot needs --output FILE.png");
        if (o.screenshotMoments.size() == 1 && !endsWithNoCase(o.outputPath, ".png"))
            return fail("--output: '" + o.outputPath + "' must end in .png");
        if (o.screenshotMoments.size() > 1 && endsWithNoCase(o.outputPath, ".png"))
            return fail("--output: '" + o.outputPath + "' must be a folder for several moments (the pictures are "
                        "named by their moment, 008000.png)");
    }
    if (sheet) {
        if (o.contactSheetPath.empty() || !endsWithNoCase(o.contactSheetPath, ".png"))
            return fail("--contact-sheet: '" + o.contactSheetPath + "' must end in .png");
        if (!intOption("--every", every, 1, kShowEndMs, o.everyMs, error)) return fail(error);
        if (!intOption("--columns", columns, 1, 1000, o.columns, error)) return fail(error);
        const SheetLayout l = sheetLayout(o.fromMs, o.toMs, o.everyMs, o.columns, o.width, o.height);
        if (l.width > kMaxPictureSide || l.height > kMaxPictureSide) {
            return fail("--contact-sheet: " + std::to_string(l.tiles) + " tiles of " + resolution + " make a " +
                        std::to_string(l.width) + "x" + std::to_string(l.height) + " picture, larger than " +
                        std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide) +
                        " (choose a smaller --resolution, other --columns or a larger --every)");
        }
    }
    if (o.mode == RunMode::Render && o.renderPath.empty()) return fail("--render: the output path is empty");
    if (optCrf->count() || optPreset->count()) {
        const std::string ext = lowerExtension(o.renderPath);
        const bool webm = ext == "webm";
        const bool video = webm || ext == "mp4" || ext == "mkv" || ext == "mov";
        const char* option = optCrf->count() ? "--crf" : "--preset";
        if (!video) return fail(std::string(option) + " only works with a video (.mp4, .mkv, .mov or .webm)");
        if (optCrf->count() && !intOption("--crf", crf, 0, webm ? 63 : 51, o.crf, error)) return fail(error);
        if (optPreset->count()) {
            if (webm) return fail("--preset only works with H.264 video (.mp4, .mkv or .mov)");
            static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                   "medium",    "slow",      "slower",   "veryslow"};
            if (std::find(std::begin(kPresets), std::end(kPresets), preset) == std::end(kPresets)) {
                return fail("--preset: '" + preset + "' is not one of ultrafast, superfast, veryfast, faster, "
                            "fast, medium, slow, slower, veryslow");
            }
            o.preset = preset;
        }
    }
    if (o.mode == RunMode::Render) {
        const int64_t frames = o.fps.framesFor(o.toMs - o.fromMs);
        if (optSegment->count()) {
            long long k = 0, n = 0;
            const auto slash = segment.find('/');
            if (slash == std::string::npos || !parseInt(segment.substr(0, slash), k) ||
                !parseInt(segment.substr(slash + 1), n) || k < 1 || n < 1 || k > n) {
                return fail("--segment: '" + segment + "' is not K/N with 1 <= K <= N (for example 2/8)");
            }
            if (n > frames) {
                return fail("--segment " + segment + ": " + std::to_string(frames) + " frames cannot make " +
                            std::to_string(n) + " pieces");
            }
            o.segment = static_cast<int>(k);
            o.segments = static_cast<int>(n);
        }
        if (!intOption("--jobs", jobs, 1, 256, o.jobs, error)) return fail(error);
        if (o.jobs > 1 && optSegment->count()) return fail("--jobs and --segment cannot be combined");
        if (o.jobs > frames) {
            return fail("--jobs " + jobs + ": " + std::to_string(frames) + " frames cannot make " + jobs + " pieces");
        }
    }
    if (o.mode == RunMode::Join) {
        o.joinPath = join.front();
        o.joinPieces.assign(join.begin() + 1, join.end());
        static const char* const kVideos[] = {".mp4", ".mkv", ".mov", ".webm"};
        bool video = false;
        for (const char* ext : kVideos) video = video || endsWithNoCase(o.joinPath, ext);
        if (!video) return fail("--join: '" + o.joinPath + "' must end in .mp4, .mkv, .mov or .webm");
        for (const std::string& piece : o.joinPieces) {
            if (piece == o.joinPath) return fail("--join: the output " + piece + " is also given as a piece");
        }
    }
    if (optData->count() && o.dataPath.empty()) return fail("--data: the path is empty");

    result.run = true;
    return result;
}
