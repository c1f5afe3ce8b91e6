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

#include "app/exit_codes.h"

namespace {

// Reads an integer option within [lo, hi]; sets `error` and returns false otherwise.
bool intOption(const char* name, const std::string& text, int lo, int hi, int& out, std::string& error) {
    // Parses into a long long and checks [lo, hi] before narrowing, so a value far beyond int
    // range gets the range message instead of wrapping. For example `--fsaa 17` with 0..16 gives
    // "--fsaa: 17 is outside 0..16", and `--fsaa two` gives "is not a whole number".
    long long v = 0;
    if (!parseWholeNumber(text, v)) {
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
    // The first 'x' or 'X' splits the text: "1280x720" splits at index 4 into 1280 and 720.
    // Without an 'x' the whole text is refused with the format message.
    const auto x = text.find_first_of("xX");
    long long a = 0, b = 0;
    // A leading '+' or '-' on either side is refused here explicitly, so "+1280x720" or
    // "1280x-720" gets the WIDTHxHEIGHT message rather than a range message.
    if (x == std::string::npos || !parseWholeNumber(text.substr(0, x), a) || !parseWholeNumber(text.substr(x + 1), b) ||
        text[0] == '+' || text[0] == '-' || text[x + 1] == '+' || text[x + 1] == '-') {
        error = "--resolution: '" + text + "' is not WIDTHxHEIGHT (for example 1280x720)";
        return false;
    }
    constexpr long long kMaxSide = kMaxPictureSide;
    // Each side must lie in 1..kMaxPictureSide. "0x720" passes the format check and is refused
    // here.
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) {
        error = "--resolution: " + text + " is outside 1x1..16384x16384";
        return false;
    }
    // Both values are known to lie within the picture limit here, so the narrowing keeps them
    // unchanged.
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// The index into this table is the aspect number used by nearestAspectRatio, aspectName and
// LaunchOptions::aspectRatio (0 is 4:3, 1 is 16:10, 2 is 16:9), so the order must stay in step
// with kShapes.
const char* const kAspectNames[] = {"4:3", "16:10", "16:9"};

bool parseAspect(const std::string& text, int& aspect, std::string& error) {
    // The match is exact and case-sensitive: "16:9 " with a trailing space is refused.
    for (int i = 0; i < 3; ++i) {
        if (text == kAspectNames[i]) {
            aspect = i;
            return true;
        }
    }
    error = "--aspect: '" + text + "' is not one of 4:3, 16:10, 16:9";
    return false;
}

// "8000,1250,13500": moments in ms within the show, each once, sorted.
bool parseMoments(const std::string& text, std::vector<int>& moments, std::string& error) {
    // Starts from an empty list, so a failed parse never leaves moments from an earlier call.
    moments.clear();
    size_t at = 0;
    while (true) {
        const size_t comma = text.find(',', at);
        // The item runs from `at` to the next comma, or to the end for the last one. "8000,,9000"
        // and "8000," both produce an empty item and are refused.
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.empty()) {
            error = "--screenshot: '" + text + "' has an empty moment (write MS or MS,MS,...)";
            return false;
        }
        int ms = 0;
        // Each moment goes through the same range check as a single option, 0..kShowEndMs
        // inclusive. The message names --screenshot and the item, not the whole list.
        if (!intOption("--screenshot", item, 0, kShowEndMs, ms, error)) return false;
        moments.push_back(ms);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Sorting first puts equal moments next to each other, so adjacent_find finds any repeat.
    // "500,800,500" becomes 500,500,800, which gives "500 is given twice". The sorted order is
    // also the order the list is written back in commandLineOf.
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
    // A line feed becomes the two characters \n. Other bytes below 0x20, and 0x7F, become \xHH, so
    // a tab becomes \x09. Bytes from 0x80 up are copied unchanged, which leaves UTF-8 text as
    // typed.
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
        // Only `s` is lowered and `suffix` is compared as given, so the suffix must already be in
        // lower case. Every caller passes ".png", ".mp4", ".mkv", ".mov" or ".webm".
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

int nearestAspectRatio(int width, int height) {
    // Compares shapes by |log(shape / candidate)|, so being 10% too wide counts the same as being
    // 10% too narrow. 1024x768 (1.333) picks 0, 1280x800 (1.6) picks 1 and 1280x720 (1.778) picks
    // 2. A tie keeps the earlier index because the comparison is strict.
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
    // Empty input (no step, no columns, or an empty range) returns the default-constructed layout.
    if (everyMs <= 0 || columns <= 0 || toMs <= fromMs) return l;
    // Rounds up, so a partial step still gets a tile. From 0 to 25000 every 10000 gives 3 tiles,
    // at 0, 10000 and 20000.
    l.tiles = (toMs - fromMs + everyMs - 1) / everyMs;
    // Fewer tiles than columns shrink the row. With 3 tiles and --columns 4 the sheet has 3
    // columns and 1 row, so there is no empty space on the right.
    l.columns = std::min(columns, l.tiles);
    l.rows = (l.tiles + l.columns - 1) / l.columns;
    // The products are taken in int64_t, so a large request yields its true size for
    // readContactSheet to compare with kMaxPictureSide instead of overflowing int. There are
    // columns - 1 gaps across and rows - 1 gaps down.
    l.width = static_cast<int64_t>(l.columns) * tileWidth + static_cast<int64_t>(l.columns - 1) * kSheetGap;
    l.height = static_cast<int64_t>(l.rows) * tileHeight + static_cast<int64_t>(l.rows - 1) * kSheetGap;
    return l;
}

// Any value other than 0 or 1 maps to "16:9", so an out-of-range aspect never indexes outside
// kAspectNames.
const char* aspectName(int aspectRatio) { return kAspectNames[aspectRatio == 0 ? 0 : aspectRatio == 1 ? 1 : 2]; }

std::string lowerExtension(const std::string& path) {
    // Only '/' counts as a folder separator. A dot before the last slash belongs to a folder name,
    // so "run.v2/frames" has no extension.
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    // Everything after the last dot, lowered: "clip.MP4" gives "mp4", and "clip." gives the empty
    // string.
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
    // With an empty programDir neither candidate is tried and the bare name is returned.
    if (!programDir.empty()) {
        for (const std::string& candidate :
             {programDir + "/data.pak", programDir + "/" + LUMIVARRE_DATA_FROM_PROGRAM + "/data.pak"}) {
            // S_ISREG skips a directory or other non-file that happens to be named data.pak.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
        }
    }
    // The bare relative name is looked up from the working directory when it is opened.
    return "data.pak";
}

// ---------------------------------------------------------------------------
// >>parse
// ---------------------------------------------------------------------------

namespace {

// What the parser reads as text (checked afterwards, so that the messages
// quote what the user typed) and the options it registered, by name.
struct Typed {
    // These defaults are text and go through the same checks as typed values in readCommon, so
    // each must parse. They repeat the default_str shown in the help, and the two must be changed
    // together.
    std::string resolution = "1024x768", aspect, fsaa = "2", start = "0", screenshot, fps = "60";
    std::string from = "0", to = std::to_string(kShowEndMs), vsync = "on", audioOffset = "0", displayIndex = "0";
    std::string every = "10000", columns = "4", gl = "desktop";
    std::string crf, preset;
    std::string segment, jobs = "1";
    std::vector<std::string> join;
    bool bench = false;

    // Filled in by the declare functions. Their count() tells whether the user actually gave an
    // option, which is how a typed value is told apart from a default.
    CLI::Option *noDialog, *resolutionOpt, *aspectOpt, *fsaaOpt, *windowed, *mute, *noOnTop, *glOpt;
    CLI::Option *startOpt, *vsyncOpt, *offset, *displayOpt, *stats, *data;
    CLI::Option *shot, *output, *sheet, *everyOpt, *columnsOpt, *render, *fpsOpt, *fromOpt, *toOpt, *progress;
    CLI::Option *crfOpt, *presetOpt, *segmentOpt, *jobsOpt, *joinOpt, *benchOpt, *json, *checkOpt;
};

// Flags bind straight to LaunchOptions. Valued options bind to the text in Typed, which readCommon
// and the other read functions convert later.
void declareDisplay(CLI::App& app, LaunchOptions& o, Typed& t) {
    const std::string display = "Display (with --no-dialog, or for the headless modes)";
    t.noDialog = app.add_flag("--no-dialog", o.noDialog, "Skip the setup dialog; the options below choose")
                     ->group(display);
    t.resolutionOpt = app.add_option("--resolution", t.resolution, "Window or picture size WxH (any size)")
                          ->default_str("1024x768")->type_name("WxH")->group(display);
    t.aspectOpt = app.add_option("--aspect", t.aspect,
                                 "Picture aspect 4:3, 16:10 or 16:9 (default: nearest the resolution's shape)")
                      ->type_name("4:3|16:10|16:9")->group(display);
    t.fsaaOpt = app.add_option("--fsaa", t.fsaa, "Antialiasing samples 0..16 (the driver may offer fewer)")
                    ->default_str("2")->type_name("N")->group(display);
    t.windowed = app.add_flag("--windowed", o.windowed, "A window instead of full screen")->group(display);
    t.mute = app.add_flag("--mute", o.mute, "No sound (a video gets no audio track)")->group(display);
    t.noOnTop = app.add_flag("--no-on-top", o.noOnTop, "Do not keep the window above others")->group(display);
    // Not a dialog setting: it applies with the dialog as well.
    t.glOpt = app.add_option("--gl", t.gl, "Drawing back end: desktop (OpenGL) or es3 (OpenGL ES 3.0)")
                  ->default_str("desktop")->type_name("desktop|es3")->group(display);
}

void declareLive(CLI::App& app, LaunchOptions& o, Typed& t) {
    const std::string live = "Live playback";
    t.startOpt = app.add_option("--start", t.start, "Begin at music position MS")->default_str("0")->type_name("MS")->group(live);
    t.vsyncOpt = app.add_option("--vsync", t.vsync, "Wait for the display's refresh: on or off")
                     ->default_str("on")->type_name("on|off")->group(live);
    t.offset = app.add_option("--audio-offset", t.audioOffset,
                              "Shift the picture against the sound by MS (positive: picture earlier, for a display that lags)")
                   ->default_str("0")->type_name("MS")->group(live);
    t.displayOpt = app.add_option("--display", t.displayIndex,
                                  "The monitor to show on (and to open the dialog on): 0 is the primary")
                       ->default_str("0")->type_name("N")->group(live);
    // Bound straight to o.statsPath, so `--stats ""` is accepted by the parser and refused
    // afterwards in readCommon, using this option's count().
    t.stats = app.add_option("--stats", o.statsPath, "Also write one CSV row of timings per frame")
                  ->type_name("FILE.csv")->group(live);

    // Like --stats, an empty --data value is caught only at the end of checkValues.
    t.data = app.add_option("--data", o.dataPath, "The data archive (default: data.pak beside the program, else in the install's share folder, else here)")
        ->type_name("FILE")->group("Data");
}

// The mode options here (--screenshot, --contact-sheet, --render, --join, --bench) are counted by
// chooseMode. All the others are only allowed or refused per mode by the table in
// checkModeOptions.
void declareHeadless(CLI::App& app, LaunchOptions& o, Typed& t) {
    const std::string headless = "Headless (no display needed)";
    t.shot = app.add_option("--screenshot", t.screenshot,
                            "Write the frame at music position MS to --output; several moments "
                            "(MS,MS,...) go into the folder --output as <MS in six digits>.png, from one run")
                 ->type_name("MS[,MS...]")->group(headless);
    t.output = app.add_option("--output", o.outputPath, "PNG file for --screenshot (a folder for several moments)")
                   ->type_name("FILE.png|DIR")->group(headless);
    t.sheet = app.add_option("--contact-sheet", o.contactSheetPath,
                             "One PNG of the show (or --from/--to) as a grid of frames every --every ms, "
                             "each tile --resolution in size (default 320x180 here) and labelled m:ss")
                  ->type_name("FILE.png")->group(headless);
    t.everyOpt = app.add_option("--every", t.every, "Milliseconds between contact-sheet tiles")
                     ->default_str("10000")->type_name("MS")->group(headless);
    t.columnsOpt = app.add_option("--columns", t.columns, "Tiles in a row of the contact sheet")
                       ->default_str("4")->type_name("N")->group(headless);
    t.render = app.add_option("--render", o.renderPath,
                              "Render to OUT: .mp4 .mkv .mov .webm make a video with sound, "
                              "anything else a folder of PNG frames and audio.wav")
                   ->type_name("OUT")->group(headless);
    t.fpsOpt = app.add_option("--fps", t.fps, "Frames per second of show time: 30, 60, 60000/1001, ...")
                   ->default_str("60")->type_name("F")->group(headless);
    t.fromOpt = app.add_option("--from", t.from, "First music position in ms (render, contact sheet, bench)")
                    ->default_str("0")->type_name("MS")->group(headless);
    t.toOpt = app.add_option("--to", t.to, "End music position in ms, not included (render, contact sheet, bench)")
                  ->default_str(std::to_string(kShowEndMs))->type_name("MS")->group(headless);
    t.progress = app.add_flag("--progress", o.progress, "Progress bar even when stderr is not a terminal")
                     ->group(headless);
    t.crfOpt = app.add_option("--crf", t.crf,
                              "Video quality, lower is better: 0..51 for H.264 (default 18), 0..63 for VP9 (default 30)")
                   ->type_name("N")->group(headless);
    t.presetOpt = app.add_option("--preset", t.preset,
                                 "H.264 encoder speed: ultrafast superfast veryfast faster fast medium slow "
                                 "slower veryslow (default veryfast)")
                      ->type_name("NAME")->group(headless);
    t.segmentOpt = app.add_option("--segment", t.segment,
                                  "With --render: only the K-th of N consecutive pieces of the frames "
                                  "(frame numbers as in the whole render; K from 1)")
                       ->type_name("K/N")->group(headless);
    t.jobsOpt = app.add_option("--jobs", t.jobs, "With --render: N pieces rendered side by side, then joined")
                    ->default_str("1")->type_name("N")->group(headless);
    // expected(2, -1) makes CLI11 demand at least two words (the output and one piece), which
    // readJoin relies on when it takes front() and the rest.
    t.joinOpt = app.add_option("--join", t.join,
                               "Join the video pieces of one --segment render into OUT without re-encoding, "
                               "with the sound of the whole range")
                    ->expected(2, -1)->option_text("OUT PIECE...")->group(headless);
    // Bound to Typed rather than LaunchOptions because chooseMode reads it to count the modes and
    // then sets o.mode itself.
    t.benchOpt = app.add_flag("--bench", t.bench, "Time start-up and every scene's frames (at --fps of show time)")
                     ->group(headless);
    t.json = app.add_option("--json", o.jsonPath, "Also write the --bench figures as JSON")->type_name("FILE")->group(headless);
    t.checkOpt = app.add_flag("--check", o.checkOnly,
                              "Only check the options of a headless run and say what it would do; nothing is "
                              "drawn or written (how job scripts check before they submit)")
                     ->group(headless);
}

// The help as help2man (the manual page) and the completion read it: an
// option's names as "-h, --help", where CLI11 writes "-h,--help".
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        // Inserts a space after each comma of a non-positional name. The search resumes at at + 2
        // to step over the space just added, so "-h,--help" becomes "-h, --help" and no comma gets
        // a second space.
        std::string name = CLI::Formatter::make_option_name(opt, positional);
        for (size_t at = name.find(','); !positional && at != std::string::npos; at = name.find(',', at + 2)) {
            name.insert(at + 1, " ");
        }
        return name;
    }
};

// Which mode: at most one of the headless ones. Empty when fine, else the message.
std::string chooseMode(const Typed& t, LaunchOptions& o) {
    // Counts the mode options given. With none of them, o.mode keeps the value it had on entry,
    // which the checks below treat as the live show.
    const int modes = (t.shot->count() > 0) + (t.sheet->count() > 0) + (t.render->count() > 0) +
                      (t.joinOpt->count() > 0) + (t.bench ? 1 : 0);
    if (modes > 1) return "--screenshot, --contact-sheet, --render, --join and --bench cannot be combined";
    // With at most one mode present, at most one of these assignments takes effect, so their order
    // does not matter.
    if (t.joinOpt->count()) o.mode = RunMode::Join;
    if (t.shot->count()) o.mode = RunMode::Screenshot;
    if (t.sheet->count()) o.mode = RunMode::ContactSheet;
    if (t.render->count()) o.mode = RunMode::Render;
    if (t.bench) o.mode = RunMode::Bench;
    return "";
}

// Options that only make sense with some modes.
std::string checkModeOptions(const Typed& t, const LaunchOptions& o) {
    // Each entry pairs an option with whether the chosen mode permits it and the modes named in
    // the message.
    struct Needs {
        CLI::Option* option;
        bool allowed;
        const char* with;
    };
    const bool show = o.mode == RunMode::Show;
    const bool sheet = o.mode == RunMode::ContactSheet;
    const bool render = o.mode == RunMode::Render;
    const char* const live = "live playback (not with --screenshot, --render or --bench)";
    const char* const draws = "the modes that draw (not with --join)";
    // The table is checked top to bottom and the first misplaced option wins. `--render x --every
    // 5000 --columns 3` reports only "--every only works with --contact-sheet".
    const Needs needs[] = {
        {t.output, o.mode == RunMode::Screenshot, "--screenshot"},
        {t.fpsOpt, o.mode != RunMode::Show, "--screenshot, --contact-sheet, --render or --bench"},
        {t.fromOpt, render || sheet || o.mode == RunMode::Bench, "--render, --contact-sheet or --bench"},
        {t.toOpt, render || sheet || o.mode == RunMode::Bench, "--render, --contact-sheet or --bench"},
        {t.everyOpt, sheet, "--contact-sheet"},
        {t.segmentOpt, render, "--render"},
        {t.jobsOpt, render, "--render"},
        {t.resolutionOpt, o.mode != RunMode::Join, draws},
        {t.aspectOpt, o.mode != RunMode::Join, draws},
        {t.fsaaOpt, o.mode != RunMode::Join, draws},
        {t.glOpt, o.mode != RunMode::Join, draws},
        {t.columnsOpt, sheet, "--contact-sheet"},
        {t.progress, render || sheet, "--render or --contact-sheet"},
        {t.crfOpt, render, "--render"},
        {t.presetOpt, render, "--render"},
        {t.json, o.mode == RunMode::Bench, "--bench"},
        {t.checkOpt, o.mode != RunMode::Show, "--screenshot, --contact-sheet, --render, --join or --bench"},
        {t.startOpt, show, live},
        {t.vsyncOpt, show, live},
        {t.offset, show, live},
        {t.displayOpt, show, live},
        {t.stats, show, live},
        {t.windowed, show, live},
        {t.noOnTop, show, live},
    };
    for (const Needs& n : needs) {
        // get_name() gives the option's long name, for example "--every", so the message names
        // what the user typed.
        if (n.option->count() && !n.allowed) return n.option->get_name() + " only works with " + n.with;
    }
    // Without --no-dialog the dialog chooses the display; a flag would be ignored.
    // (--no-dialog is harmless in the headless modes, which never show the dialog.)
    if (show && !o.noDialog) {
        // Only options the user actually gave are refused here. --mute is listed because the
        // dialog also chooses the sound.
        for (CLI::Option* opt : {t.resolutionOpt, t.aspectOpt, t.fsaaOpt, t.windowed, t.mute, t.noOnTop}) {
            if (opt->count()) return opt->get_name() + " needs --no-dialog (otherwise the setup dialog chooses)";
        }
    }
    return "";
}

// The values every mode reads: display, live playback, frame rate and range.
std::string readCommon(Typed& t, LaunchOptions& o) {
    // Every option's text is parsed here whatever the mode, so an unused option's default still
    // has to be valid. An invalid typed value in an unused option has already been refused by
    // checkModeOptions.
    std::string error;
    // Tiles are small unless asked otherwise: a sheet of the whole show at
    // the window's size would be enormous.
    if (o.mode == RunMode::ContactSheet && !t.resolutionOpt->count()) t.resolution = "320x180";
    if (!parseResolution(t.resolution, o.width, o.height, error)) return error;
    // The aspect comes from the resolution's shape unless --aspect is typed, which then overrides
    // it.
    o.aspectRatio = nearestAspectRatio(o.width, o.height);
    if (t.aspectOpt->count() && !parseAspect(t.aspect, o.aspectRatio, error)) return error;
    if (!intOption("--fsaa", t.fsaa, 0, 16, o.fsaaSamples, error)) return error;
    if (t.gl == "desktop") {
        o.gl = GxBackEnd::desktop;
    } else if (t.gl == "es3") {
#ifdef _WIN32
        // Returning here on Windows means o.gl is never set to es3 there.
        return "--gl: the Windows program draws with desktop OpenGL only";
#endif
        o.gl = GxBackEnd::es3;
    } else {
        return "--gl: '" + t.gl + "' is not desktop or es3";
    }
    // The last allowed start is kShowEndMs - 1, so a start exactly at the end of the show is
    // refused.
    if (!intOption("--start", t.start, 0, kShowEndMs - 1, o.startMs, error)) return error;
    if (t.vsync == "on") {
        o.vsync = true;
    } else if (t.vsync == "off") {
        o.vsync = false;
    } else {
        return "--vsync: '" + t.vsync + "' is not on or off";
    }
    if (!intOption("--audio-offset", t.audioOffset, -10000, 10000, o.audioOffsetMs, error)) return error;
    // Whether the display exists is asked of the desktop when the show starts.
    if (!intOption("--display", t.displayIndex, 0, 63, o.display, error)) return error;
    if (t.stats->count() && o.statsPath.empty()) return "--stats: the path is empty";
    // parseFrameRate fills in its own message, naming the option.
    if (!parseFrameRate(t.fps, o.fps, error)) return error;
    // --from may not reach the end and --to may not be 0, and the line after requires from < to.
    // For example `--from 5000 --to 5000` is refused because the range would be empty.
    if (!intOption("--from", t.from, 0, kShowEndMs - 1, o.fromMs, error)) return error;
    if (!intOption("--to", t.to, 1, kShowEndMs, o.toMs, error)) return error;
    if (o.fromMs >= o.toMs) return "--from " + t.from + " must lie before --to " + t.to;
    return "";
}

std::string readScreenshot(const Typed& t, LaunchOptions& o) {
    std::string error;
    if (!parseMoments(t.screenshot, o.screenshotMoments, error)) return error;
    if (o.outputPath.empty()) return "--screenshot needs --output FILE.png";
    // One moment needs a .png file name. Several moments need a folder, so `--screenshot 8000,9000
    // --output shots.png` is refused, since those pictures are named by moment inside the folder.
    if (o.screenshotMoments.size() == 1 && !endsWithNoCase(o.outputPath, ".png"))
        return "--output: '" + o.outputPath + "' must end in .png";
    if (o.screenshotMoments.size() > 1 && endsWithNoCase(o.outputPath, ".png"))
        return "--output: '" + o.outputPath + "' must be a folder for several moments (the pictures are "
               "named by their moment, 008000.png)";
    return "";
}

std::string readContactSheet(const Typed& t, LaunchOptions& o) {
    std::string error;
    // An empty path fails the suffix test too, so it gets the same "must end in .png" message.
    if (o.contactSheetPath.empty() || !endsWithNoCase(o.contactSheetPath, ".png"))
        return "--contact-sheet: '" + o.contactSheetPath + "' must end in .png";
    if (!intOption("--every", t.every, 1, kShowEndMs, o.everyMs, error)) return error;
    if (!intOption("--columns", t.columns, 1, 1000, o.columns, error)) return error;
    // Uses the range and tile size already set by readCommon, which is why checkValues runs
    // readCommon first. For example 400 tiles at 4 columns make 100 rows of 180 pixels plus gaps,
    // and this check refuses the sheet before anything is drawn.
    const SheetLayout l = sheetLayout(o.fromMs, o.toMs, o.everyMs, o.columns, o.width, o.height);
    if (l.width > kMaxPictureSide || l.height > kMaxPictureSide) {
        return "--contact-sheet: " + std::to_string(l.tiles) + " tiles of " + t.resolution + " make a " +
               std::to_string(l.width) + "x" + std::to_string(l.height) + " picture, larger than " +
               std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide) +
               " (choose a smaller --resolution, other --columns or a larger --every)";
    }
    return "";
}

// --crf and --preset: only for a video, within its encoder's range.
std::string readEncoder(const Typed& t, LaunchOptions& o) {
    // Runs in every mode, but checkModeOptions has already refused --crf and --preset outside
    // --render, so when either is present the render path is the one in question.
    if (!t.crfOpt->count() && !t.presetOpt->count()) return "";
    std::string error;
    const std::string ext = lowerExtension(o.renderPath);
    const bool webm = ext == "webm";
    const bool video = webm || ext == "mp4" || ext == "mkv" || ext == "mov";
    // When both are given, the "not a video" message names --crf.
    const char* option = t.crfOpt->count() ? "--crf" : "--preset";
    if (!video) return std::string(option) + " only works with a video (.mp4, .mkv, .mov or .webm)";
    // The allowed range follows the extension: 0..63 for .webm (VP9) and 0..51 for the H.264
    // containers.
    if (t.crfOpt->count() && !intOption("--crf", t.crf, 0, webm ? 63 : 51, o.crf, error)) return error;
    if (t.presetOpt->count()) {
        // A valid preset name is still refused for .webm, before the name is even checked.
        if (webm) return "--preset only works with H.264 video (.mp4, .mkv or .mov)";
        static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                               "medium",    "slow",      "slower",   "veryslow"};
        // The name is matched exactly and case-sensitively against the list.
        if (std::find(std::begin(kPresets), std::end(kPresets), t.preset) == std::end(kPresets)) {
            return "--preset: '" + t.preset + "' is not one of ultrafast, superfast, veryfast, faster, "
                   "fast, medium, slow, slower, veryslow";
        }
        o.preset = t.preset;
    }
    return "";
}

// --segment and --jobs: pieces of the render's frames.
std::string readPieces(const Typed& t, LaunchOptions& o) {
    std::string error;
    // The frame count of the range at the chosen rate. Both --segment N and --jobs are limited by
    // it, because each piece needs at least one frame.
    const int64_t frames = o.fps.framesFor(o.toMs - o.fromMs);
    if (t.segmentOpt->count()) {
        long long k = 0, n = 0;
        const auto slash = t.segment.find('/');
        // "2/8" gives k = 2 and n = 8. "0/8", "9/8", "2" and "2/" are all refused with the same
        // K/N message.
        if (slash == std::string::npos || !parseWholeNumber(t.segment.substr(0, slash), k) ||
            !parseWholeNumber(t.segment.substr(slash + 1), n) || k < 1 || n < 1 || k > n) {
            return "--segment: '" + t.segment + "' is not K/N with 1 <= K <= N (for example 2/8)";
        }
        // For example 10 frames cannot make 16 pieces.
        if (n > frames) {
            return "--segment " + t.segment + ": " + std::to_string(frames) + " frames cannot make " +
                   std::to_string(n) + " pieces";
        }
        o.segment = static_cast<int>(k);
        o.segments = static_cast<int>(n);
    }
    if (!intOption("--jobs", t.jobs, 1, 256, o.jobs, error)) return error;
    // --jobs 1, the default, may go with --segment. Only more than one job together with --segment
    // is refused.
    if (o.jobs > 1 && t.segmentOpt->count()) return "--jobs and --segment cannot be combined";
    if (o.jobs > frames) {
        return "--jobs " + t.jobs + ": " + std::to_string(frames) + " frames cannot make " + t.jobs + " pieces";
    }
    return "";
}

std::string readJoin(const Typed& t, LaunchOptions& o) {
    // Safe because --join demands at least two words. The first word is the output and every later
    // word is a piece.
    o.joinPath = t.join.front();
    o.joinPieces.assign(t.join.begin() + 1, t.join.end());
    static const char* const kVideos[] = {".mp4", ".mkv", ".mov", ".webm"};
    bool video = false;
    // The output must have a video extension, compared case-insensitively. The pieces' names are
    // not checked here.
    for (const char* ext : kVideos) video = video || endsWithNoCase(o.joinPath, ext);
    if (!video) return "--join: '" + o.joinPath + "' must end in .mp4, .mkv, .mov or .webm";
    for (const std::string& piece : o.joinPieces) {
        // Compared as written, so the same file named two different ways is not caught here.
        if (piece == o.joinPath) return "--join: the output " + piece + " is also given as a piece";
    }
    return "";
}

// Every check after parsing, in the order the messages are given.
std::string checkValues(Typed& t, LaunchOptions& o) {
    // The first error stops the chain. The mode must be known before checkModeOptions, and
    // readCommon sets the size, rate and range that readContactSheet and readPieces depend on.
    std::string error = chooseMode(t, o);
    if (error.empty()) error = checkModeOptions(t, o);
    if (error.empty()) error = readCommon(t, o);
    if (error.empty() && o.mode == RunMode::Screenshot) error = readScreenshot(t, o);
    if (error.empty() && o.mode == RunMode::ContactSheet) error = readContactSheet(t, o);
    // CLI11 accepts `--render ""`. An empty path would otherwise reach the sink as an output with
    // no name.
    if (error.empty() && o.mode == RunMode::Render && o.renderPath.empty()) error = "--render: the output path is empty";
    if (error.empty()) error = readEncoder(t, o);
    if (error.empty() && o.mode == RunMode::Render) error = readPieces(t, o);
    if (error.empty() && o.mode == RunMode::Join) error = readJoin(t, o);
    if (error.empty() && t.data->count() && o.dataPath.empty()) error = "--data: the path is empty";
    return error;
}

}  // namespace

// The option pointers in `typed` point into `app`, so both must live for the whole call. When it
// returns, `result.run` is true only if every check passed; help and version leave it false with
// `result.out` filled.
CommandLineResult parseCommandLine(int argc, const char* const* argv, LaunchOptions& o) {
    CommandLineResult result;
    CLI::App app("Lumivarre: a real-time audiovisual show. Without options the setup dialog "
                 "chooses the display, then the show plays to the end of the music "
                 "(Escape fades it out).",
                 "lumivarre");
    app.set_version_flag("--version", std::string("lumivarre ") + LUMIVARRE_VERSION);
    // Installed before parsing, so --help, which is raised during parse(), already uses the comma
    // spacing.
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(34);
    Typed typed;
    declareDisplay(app, o, typed);
    declareLive(app, o, typed);
    declareHeadless(app, o, typed);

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
        result.exitCode = kExitBadCommandLine;
        // Passed through oneLine because the CLI11 message may quote a value containing a line
        // break.
        result.error = oneLine(std::string("lumivarre: ") + e.what() + " (see --help)");
        return result;
    }
    const std::string error = checkValues(typed, o);
    if (!error.empty()) {
        result.exitCode = kExitBadCommandLine;
        result.error = oneLine("lumivarre: " + error);
        return result;
    }
    result.run = true;
    return result;
}

// ---------------------------------------------------------------------------
// >>back to a command line
// ---------------------------------------------------------------------------

std::vector<std::string> commandLineOf(const LaunchOptions& o) {
    // Builds the words of a command line for these options, written only where checkValues allows
    // them for the mode, so that they can be parsed again without the "only works with" refusals.
    std::vector<std::string> args;
    auto add = [&](std::initializer_list<std::string> words) { args.insert(args.end(), words); };
    const bool show = o.mode == RunMode::Show;
    // A dialog show (no --no-dialog) gets no display options, because without --no-dialog they
    // would be refused as needing it.
    const bool draws = o.mode != RunMode::Join && (!show || o.noDialog);
    const bool ranged = o.mode == RunMode::Render || o.mode == RunMode::ContactSheet || o.mode == RunMode::Bench;
    if (!o.dataPath.empty()) add({"--data", o.dataPath});
    if (draws) {
        // The aspect is always written out, even when it equals the shape's nearest, so a rerun
        // does not depend on nearestAspectRatio again.
        add({"--resolution", std::to_string(o.width) + "x" + std::to_string(o.height), "--aspect",
             aspectName(o.aspectRatio), "--fsaa", std::to_string(o.fsaaSamples)});
    }
    // The desktop back end is the parser's default, so it is left out.
    if (o.mode != RunMode::Join && o.gl != GxBackEnd::desktop) add({"--gl", gxBackEndName(o.gl)});
    if (!show && o.mode != RunMode::Join) add({"--fps", o.fps.text()});
    if (ranged) add({"--from", std::to_string(o.fromMs), "--to", std::to_string(o.toMs)});
    switch (o.mode) {
    case RunMode::Show:
        break;
    case RunMode::Screenshot: {
        std::string moments;
        // Joined with commas in the sorted order parseMoments left them in.
        for (int ms : o.screenshotMoments) moments += (moments.empty() ? "" : ",") + std::to_string(ms);
        add({"--screenshot", moments, "--output", o.outputPath});
        break;
    }
    case RunMode::ContactSheet:
        add({"--contact-sheet", o.contactSheetPath, "--every", std::to_string(o.everyMs), "--columns",
             std::to_string(o.columns)});
        break;
    case RunMode::Render:
        add({"--render", o.renderPath});
        // A segment count above zero means --segment was given. --jobs 1 is the default and is
        // left out.
        if (o.segments > 0) add({"--segment", std::to_string(o.segment) + "/" + std::to_string(o.segments)});
        if (o.jobs > 1) add({"--jobs", std::to_string(o.jobs)});
        break;
    case RunMode::Join:
        add({"--join", o.joinPath});
        // Each piece is a separate word after the output, as --join expects.
        args.insert(args.end(), o.joinPieces.begin(), o.joinPieces.end());
        break;
    case RunMode::Bench:
        add({"--bench"});
        if (!o.jsonPath.empty()) add({"--json", o.jsonPath});
        break;
    }
    if (o.noDialog) add({"--no-dialog"});
    // --mute is written only in the modes where checkModeOptions accepts it.
    if (o.mute && (draws || o.mode == RunMode::Join)) add({"--mute"});
    // readEncoder sets crf and preset only for a video render, so these appear only where they
    // were accepted.
    if (o.crf >= 0) add({"--crf", std::to_string(o.crf)});
    if (!o.preset.empty()) add({"--preset", o.preset});
    if (o.progress && (o.mode == RunMode::Render || o.mode == RunMode::ContactSheet)) add({"--progress"});
    if (show) {
        // --windowed and --no-on-top need --no-dialog, which is written above whenever noDialog is
        // set.
        if (o.noDialog && o.windowed) add({"--windowed"});
        if (o.noDialog && o.noOnTop) add({"--no-on-top"});
        // The live values are always written in show mode, defaults included, since
        // checkModeOptions allows them there.
        add({"--start", std::to_string(o.startMs), "--vsync", o.vsync ? "on" : "off", "--audio-offset",
             std::to_string(o.audioOffsetMs), "--display", std::to_string(o.display)});
        if (!o.statsPath.empty()) add({"--stats", o.statsPath});
    }
    return args;
}
