// The command line: what the user asked the process to do, parsed with CLI11.
// Pure parsing and validation (no engine, no files opened), so every bad value
// is refused before anything starts: one line on stderr, exit code 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/frame_rate.h"
#include "gl/draw.h"

enum class RunMode {
    Show,        // live, with the setup dialog unless --no-dialog
    Screenshot,    // one PNG, or one per moment in a folder, headless
    ContactSheet,  // one PNG of tiles every few seconds, headless
    Render,        // video or PNG frames, headless (or one piece of them)
    Join,          // video pieces of one render joined into one video
    Bench,         // timings, headless
};

constexpr int kShowEndMs = 227500;
// The largest side of a picture: GL framebuffers of this size are the
// practical limit on any driver we meet, and a contact sheet keeps to it too.
constexpr int kMaxPictureSide = 16384;

// A contact sheet: one tile per moment from, from + every, ... before to, in
// rows of min(columns, tiles), with a thin grey line of kSheetGap pixels
// between neighbours so that dark tiles stay apart.
constexpr int kSheetGap = 2;
struct SheetLayout {
    int tiles = 0;
    int columns = 0;
    int rows = 0;
    int64_t width = 0;   // pixels of the whole sheet
    int64_t height = 0;
};
SheetLayout sheetLayout(int fromMs, int toMs, int everyMs, int columns, int tileWidth, int tileHeight);

struct LaunchOptions {
    RunMode mode = RunMode::Show;
    bool noDialog = false;

    // Display and sound (the dialog's defaults, changed by flags).
    int width = 1024;
    int height = 768;
    int aspectRatio = 0;  // 0 = 4:3, 1 = 16:10, 2 = 16:9
    int fsaaSamples = 2;
    bool windowed = false;
    bool mute = false;
    bool noOnTop = false;
    GxBackEnd gl = GxBackEnd::desktop;  // --gl: the drawing layer's back end

    // Live playback.
    int startMs = 0;
    bool vsync = true;
    int audioOffsetMs = 0;
    int display = 0;        // SDL's numbering: 0 is the primary
    std::string statsPath;  // --stats: one CSV row per frame

    std::string dataPath;  // empty: the default search (beside the program, the install's share folder, here)

    // Headless modes.
    std::vector<int> screenshotMoments;  // ms, ascending, each once
    std::string outputPath;  // --output of --screenshot: a PNG, or a folder for several moments
    std::string contactSheetPath;  // --contact-sheet FILE.png
    int everyMs = 10000;           // --every: ms between contact-sheet tiles
    int columns = 4;               // --columns of the contact sheet
    std::string renderPath;  // --render OUT
    int segment = 0;         // --segment K/N: piece K (1..N) of N; 0 for the whole render
    int segments = 0;
    int jobs = 1;            // --jobs N: pieces rendered side by side, then joined
    std::string joinPath;    // --join OUT PIECE...
    std::vector<std::string> joinPieces;
    FrameRate fps;
    int fromMs = 0;
    int toMs = kShowEndMs;
    bool progress = false;
    int crf = -1;            // --crf of a video; -1: the encoder's default of the show
    std::string preset;      // --preset of an H.264 video; empty: the show's default
    std::string jsonPath;  // --bench --json
    bool checkOnly = false;  // --check: the options checked and the run described, nothing drawn or written

    bool headless() const { return mode != RunMode::Show; }
};

struct CommandLineResult {
    bool run = false;   // false: exit now with exitCode
    int exitCode = 0;   // 0 for --help/--version, 2 for a bad command line
    std::string out;    // text for stdout (help, version)
    std::string error;  // one line for stderr
};

CommandLineResult parseCommandLine(int argc, const char* const* argv, LaunchOptions& options);

// The command line (without the program's name) that parses to `options`
// again: how a run hands its options to another process (the pieces of
// --jobs). Options at their defaults may be written out too.
std::vector<std::string> commandLineOf(const LaunchOptions& options);

// "4:3", "16:10" or "16:9" for aspect ratio 0, 1 or 2 (anything else: "16:9").
const char* aspectName(int aspectRatio);

// The aspect ratio nearest the shape of width x height (0 = 4:3, 1 = 16:10, 2 = 16:9).
int nearestAspectRatio(int width, int height);

// The extension of the file a path names, lower case, without the dot ("" if none).
std::string lowerExtension(const std::string& path);

// data.pak beside the program when it exists there, else in the share folder of
// the install the program belongs to (LUMIVARRE_DATA_FROM_PROGRAM, relative to
// the program's folder), else data.pak in the working directory (whose absence
// the engine then reports by name).
std::string defaultDataPath(const std::string& programDir);
