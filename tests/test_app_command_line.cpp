// The command line and the headless frame grid: what each flag sets, what is
// refused (one line, exit code 2), and which moment each frame shows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/show/frame_plan.h"
#include "test_app_support.h"

namespace {

// Puts a program name in front as argv[0], so the flags reach parseCommandLine where a real argv
// has them. The vector is taken by value, so the caller's list is unchanged, and the options are
// filled in place.
CommandLineResult parse(std::vector<const char*> args, LaunchOptions& options) {
    args.insert(args.begin(), "lumivarre");
    // The count includes the program name that was just inserted, so it matches what args.data()
    // points to.
    return parseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

}  // namespace

// With no flags at all, the options must equal the values the dialog starts with, including the
// frame rate text "60" and the end moment 227500 ms.
TEST(CommandLine, DefaultsAreTheDialogDefaults) {
    LaunchOptions o;
    const CommandLineResult r = parse({}, o);
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_EQ(o.mode, RunMode::Show);
    EXPECT_FALSE(o.noDialog);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.aspectRatio, 0);
    EXPECT_EQ(o.fsaaSamples, 2);
    EXPECT_FALSE(o.windowed);
    EXPECT_FALSE(o.mute);
    EXPECT_FALSE(o.noOnTop);
    EXPECT_TRUE(o.vsync);
    EXPECT_EQ(o.gl, GxBackEnd::desktop);
    EXPECT_EQ(o.fps.text(), "60");
    // 227500 is also the latest moment --screenshot accepts: 227501 is refused in the error cases
    // below.
    EXPECT_EQ(o.toMs, 227500);
}

TEST(CommandLine, LiveFlagsWithNoDialog) {
    LaunchOptions o;
    // --no-dialog is needed here because --resolution without it is refused with an error naming
    // --no-dialog.
    const CommandLineResult r = parse({"--no-dialog", "--resolution", "1280x720", "--fsaa", "4", "--windowed",
                                       "--mute", "--no-on-top", "--start", "96000", "--vsync", "off",
                                       "--audio-offset", "-40", "--data", "/tmp/x.pak", "--display", "1",
                                       "--stats", "frames.csv"},
                                      o);
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    // No --aspect is given, so the index is picked from the resolution's shape; 1280x720 gives 2,
    // as in the table of the next test.
    EXPECT_EQ(o.aspectRatio, 2);  // nearest to 1280x720's shape
    EXPECT_EQ(o.fsaaSamples, 4);
    EXPECT_TRUE(o.windowed && o.mute && o.noOnTop);
    EXPECT_EQ(o.startMs, 96000);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.audioOffsetMs, -40);
    EXPECT_EQ(o.dataPath, "/tmp/x.pak");
    EXPECT_EQ(o.display, 1);
    EXPECT_EQ(o.statsPath, "frames.csv");

    // The display and the statistics need no --no-dialog: the dialog opens on that display.
    LaunchOptions withDialog;
    // --display and --stats alone are accepted without --no-dialog, and noDialog stays false.
    ASSERT_TRUE(parse({"--display", "2", "--stats", "s.csv"}, withDialog).run);
    EXPECT_EQ(withDialog.display, 2);
    EXPECT_FALSE(withDialog.noDialog);
}

TEST(CommandLine, AspectDefaultsToTheNearestShapeAndCanBeForced) {
    struct Case {
        const char* resolution;
        const char* aspect;
        int expected;
    };
    // Without --aspect, the nearest shape wins: 1280x1024 (1.25) gives 0, 1280x800 (1.6) gives 1,
    // and 3840x1600 (2.4) gives 2. A given --aspect overrules the resolution, even a square
    // 333x333.
    const Case cases[] = {
        {"1024x768", nullptr, 0}, {"1280x720", nullptr, 2}, {"1280x800", nullptr, 1},
        {"1280x1024", nullptr, 0}, {"3840x1600", nullptr, 2}, {"1280x720", "4:3", 0},
        {"333x333", "16:10", 1},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        // Screenshot mode with an output lets --resolution pass without --no-dialog. Each case
        // parses into fresh options.
        std::vector<const char*> args = {"--screenshot", "0", "--output", "a.png", "--resolution", c.resolution};
        // --aspect is added only for the cases that force one.
        if (c.aspect) args.insert(args.end(), {"--aspect", c.aspect});
        const CommandLineResult r = parse(args, o);
        ASSERT_TRUE(r.run) << r.error;
        EXPECT_EQ(o.aspectRatio, c.expected) << c.resolution;
    }
}

TEST(CommandLine, HeadlessModes) {
    LaunchOptions shot;
    // An upper-case ".PNG" output is accepted, while ".jpg" is refused in the error table.
    ASSERT_TRUE(parse({"--screenshot", "133000", "--output", "x.PNG", "--fps", "30"}, shot).run);
    EXPECT_EQ(shot.mode, RunMode::Screenshot);
    EXPECT_EQ(shot.screenshotMoments, std::vector<int>{133000});
    EXPECT_EQ(shot.fps.text(), "30");

    // Several moments in any order: drawn ascending into a folder.
    LaunchOptions shots;
    // Moments are stored sorted ascending. More than one moment needs a folder as output; "a.png"
    // with two moments is refused with "folder".
    ASSERT_TRUE(parse({"--screenshot", "13500,0,227500,8000", "--output", "pictures"}, shots).run);
    EXPECT_EQ(shots.screenshotMoments, (std::vector<int>{0, 8000, 13500, 227500}));
    EXPECT_EQ(shots.outputPath, "pictures");

    LaunchOptions sheet;
    // A contact sheet that is given only its path gets its own defaults: 320x180 tiles, aspect
    // index 2, one tile every 10000 ms and 4 columns.
    ASSERT_TRUE(parse({"--contact-sheet", "show.png"}, sheet).run);
    EXPECT_EQ(sheet.mode, RunMode::ContactSheet);
    EXPECT_EQ(sheet.width, 320);
    EXPECT_EQ(sheet.height, 180);
    EXPECT_EQ(sheet.aspectRatio, 2);
    EXPECT_EQ(sheet.everyMs, 10000);
    EXPECT_EQ(sheet.columns, 4);
    LaunchOptions sized;
    // Tile size, spacing, columns, range and frame rate can all be overridden for a sheet.
    ASSERT_TRUE(parse({"--contact-sheet", "s.png", "--resolution", "160x120", "--every", "2500", "--columns", "8",
                       "--from", "96000", "--to", "128000", "--fps", "30"},
                      sized)
                    .run);
    EXPECT_EQ(sized.width, 160);
    EXPECT_EQ(sized.everyMs, 2500);
    EXPECT_EQ(sized.columns, 8);
    EXPECT_EQ(sized.fromMs, 96000);

    LaunchOptions render;
    // A fractional rate keeps its numerator and denominator as given (60000/1001), not as a
    // decimal.
    ASSERT_TRUE(parse({"--render", "out.mp4", "--fps", "60000/1001", "--from", "1000", "--to", "2000"}, render).run);
    EXPECT_EQ(render.mode, RunMode::Render);
    EXPECT_EQ(render.fps.num, 60000);
    EXPECT_EQ(render.fps.den, 1001);
    EXPECT_EQ(render.fromMs, 1000);
    EXPECT_EQ(render.toMs, 2000);

    LaunchOptions piece;
    // "K/N" is split into segment K and segments N. K must lie in 1..N, since 0/3 and 4/3 are
    // refused.
    ASSERT_TRUE(parse({"--render", "p.mkv", "--segment", "3/8"}, piece).run);
    EXPECT_EQ(piece.segment, 3);
    EXPECT_EQ(piece.segments, 8);
    LaunchOptions jobs;
    // --jobs only stores the count. Combined with --segment it is refused.
    ASSERT_TRUE(parse({"--render", "out.mkv", "--jobs", "2"}, jobs).run);
    EXPECT_EQ(jobs.jobs, 2);
    LaunchOptions join;
    // After --join, the first path is the output and the rest are pieces, kept in the order given
    // (b before a). Later flags such as --data are still parsed.
    ASSERT_TRUE(parse({"--join", "show.mkv", "b.mkv", "a.mkv", "--data", "d.pak"}, join).run);
    EXPECT_EQ(join.mode, RunMode::Join);
    EXPECT_EQ(join.joinPath, "show.mkv");
    EXPECT_EQ(join.joinPieces, (std::vector<std::string>{"b.mkv", "a.mkv"}));
    EXPECT_EQ(join.dataPath, "d.pak");

    LaunchOptions bench;
    // The benchmark takes a JSON output and, with no --fps, the 60 fps grid.
    ASSERT_TRUE(parse({"--bench", "--json", "b.json", "--resolution", "1280x720"}, bench).run);
    EXPECT_EQ(bench.mode, RunMode::Bench);
    EXPECT_EQ(bench.jsonPath, "b.json");
    EXPECT_EQ(bench.fps.text(), "60");
    // The benchmark on the grid of a 30 fps render.
    LaunchOptions benchOnGrid;
    // The rate text round-trips unchanged as "30000/1001".
    ASSERT_TRUE(parse({"--bench", "--fps", "30000/1001"}, benchOnGrid).run);
    EXPECT_EQ(benchOnGrid.fps.text(), "30000/1001");
}

TEST(CommandLine, EncoderSettingsOfVideos) {
    struct Case {
        std::vector<const char*> args;
        int crf;
        const char* preset;
    };
    // A crf of -1 and an empty preset mean unset, so the show's defaults apply. Upper-case
    // extensions such as ".MKV" are accepted. Crf ranges seen here are 0..51 for mp4/mkv/mov and
    // up to 63 for webm; 52 and 64 are refused in the error table.
    const Case cases[] = {
        {{"--render", "a.mp4"}, -1, ""},  // the show's defaults
        {{"--render", "a.MKV", "--crf", "0", "--preset", "ultrafast"}, 0, "ultrafast"},
        {{"--render", "a.mov", "--crf", "51", "--preset", "veryslow"}, 51, "veryslow"},
        {{"--render", "a.webm", "--crf", "63"}, 63, ""},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        const CommandLineResult r = parse(c.args, o);
        // c.args[1] is the output path, which labels each failing case.
        ASSERT_TRUE(r.run) << c.args[1] << ": " << r.error;
        EXPECT_EQ(o.crf, c.crf) << c.args[1];
        EXPECT_EQ(o.preset, c.preset) << c.args[1];
    }
}

TEST(CommandLine, HelpAndVersionExitZero) {
    LaunchOptions o;
    // --help does not run, exits 0, and its text shows defaults such as 1024x768 and the headless
    // flags.
    const CommandLineResult help = parse({"--help"}, o);
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exitCode, 0);
    // Defaults are shown.
    EXPECT_NE(help.out.find("1024x768"), std::string::npos);
    EXPECT_NE(help.out.find("--render"), std::string::npos);
    const CommandLineResult version = parse({"--version"}, o);
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exitCode, 0);
    // The version text is the program name, the build's version macro and a newline, with nothing
    // else.
    EXPECT_EQ(version.out, std::string("lumivarre ") + LUMIVARRE_VERSION + "\n");
}

TEST(CommandLine, BadValuesAreOneLineErrorsWithExitCodeTwo) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // Each case pairs an argv with a substring its error must contain. Some need arithmetic: at 60
    // fps, "--from 0 --to 40" covers frames at 0, 17 and 33 ms, so 3 frames cannot make 4
    // segments. "--to 20" covers frames at 0 and 17, so 2 frames cannot make 3 jobs. A 5000-wide
    // tile in 4 columns is 20000 px, beyond 16384. A newline inside a value is shown escaped as
    // "\n" so the message stays on one line.
    const Case cases[] = {
        {{"--no-dialog", "--resolution", "1024"}, "--resolution"},
        {{"--no-dialog", "--resolution", "0x768"}, "--resolution"},
        {{"--no-dialog", "--resolution", "-5x768"}, "--resolution"},
        {{"--no-dialog", "--resolution", "1024x768x2"}, "--resolution"},
        {{"--no-dialog", "--resolution", "99999x768"}, "--resolution"},
        {{"--no-dialog", "--resolution", "640\nx480"}, "'640\\nx480'"},  // still one line
        {{"--no-dialog", "--aspect", "5:4"}, "--aspect"},
        {{"--no-dialog", "--fsaa", "two"}, "--fsaa"},
        {{"--no-dialog", "--fsaa", "-1"}, "--fsaa"},
        {{"--no-dialog", "--start", "300000"}, "--start"},
        {{"--no-dialog", "--start", "12.5"}, "--start"},
        {{"--no-dialog", "--vsync", "maybe"}, "--vsync"},
        {{"--gl", "gles"}, "--gl"},
        {{"--join", "all.mkv", "p1.mkv", "--gl", "es3"}, "--gl"},
        {{"--no-dialog", "--audio-offset", "x"}, "--audio-offset"},
        {{"--display", "-1"}, "--display"},
        {{"--display", "one"}, "--display"},
        {{"--stats", ""}, "--stats"},
        {{"--screenshot", "10", "--output", "a.png", "--display", "1"}, "--display"},
        {{"--render", "a.mp4", "--stats", "s.csv"}, "--stats"},
        {{"--resolution", "800x600"}, "--no-dialog"},  // the dialog would overrule it
        {{"--screenshot", "1000"}, "--output"},
        {{"--screenshot", "1000", "--output", "shot.jpg"}, ".png"},
        {{"--screenshot", "-1", "--output", "a.png"}, "--screenshot"},
        {{"--screenshot", "227501", "--output", "a.png"}, "--screenshot"},
        {{"--screenshot", "1000,,2000", "--output", "dir"}, "empty moment"},
        {{"--screenshot", "1000,", "--output", "dir"}, "empty moment"},
        {{"--screenshot", ",1000", "--output", "dir"}, "empty moment"},
        {{"--screenshot", "5,-1", "--output", "dir"}, "--screenshot"},
        {{"--screenshot", "1000,227501", "--output", "dir"}, "227501"},
        {{"--screenshot", "1000,1k", "--output", "dir"}, "1k"},
        {{"--screenshot", "8000,1000,8000", "--output", "dir"}, "8000 is given twice"},
        {{"--screenshot", "8000,1000", "--output", "a.png"}, "folder"},
        {{"--contact-sheet", "sheet.jpg"}, ".png"},
        {{"--contact-sheet", "s.png", "--every", "0"}, "--every"},
        {{"--contact-sheet", "s.png", "--columns", "0"}, "--columns"},
        {{"--contact-sheet", "s.png", "--output", "a.png"}, "--output"},
        {{"--contact-sheet", "s.png", "--resolution", "5000x100"}, "larger than 16384x16384"},
        {{"--contact-sheet", "s.png", "--every", "100"}, "larger than 16384x16384"},
        {{"--contact-sheet", "s.png", "--render", "a.mp4"}, "cannot be combined"},
        {{"--screenshot", "10", "--output", "a.png", "--every", "5"}, "--every"},
        {{"--render", "a.mp4", "--columns", "5"}, "--columns"},
        {{"--render", "a.mkv", "--segment", "0/3"}, "K/N"},
        {{"--render", "a.mkv", "--segment", "4/3"}, "K/N"},
        {{"--render", "a.mkv", "--segment", "3"}, "K/N"},
        {{"--render", "a.mkv", "--segment", "1/x"}, "K/N"},
        {{"--render", "a.mkv", "--from", "0", "--to", "40", "--segment", "1/4"}, "3 frames cannot make 4 pieces"},
        {{"--render", "a.mkv", "--jobs", "0"}, "--jobs"},
        {{"--render", "a.mkv", "--jobs", "2", "--segment", "1/2"}, "cannot be combined"},
        {{"--render", "a.mkv", "--from", "0", "--to", "20", "--jobs", "3"}, "cannot make 3 pieces"},
        {{"--screenshot", "10", "--output", "a.png", "--segment", "1/2"}, "--segment"},
        {{"--join", "show.mkv"}, "--join"},
        {{"--join", "show.png", "a.mkv"}, ".mp4, .mkv, .mov or .webm"},
        {{"--join", "a.mkv", "a.mkv", "b.mkv"}, "also given as a piece"},
        {{"--join", "show.mkv", "a.mkv", "--resolution", "64x48"}, "--resolution"},
        {{"--join", "show.mkv", "a.mkv", "--render", "b.mkv"}, "cannot be combined"},
        {{"--screenshot", "10", "--output", "a.png", "--fps", "0"}, "--fps"},
        {{"--screenshot", "10", "--output", "a.png", "--fps", "1/0"}, "--fps"},
        {{"--screenshot", "10", "--output", "a.png", "--fps", "abc"}, "--fps"},
        {{"--screenshot", "10", "--output", "a.png", "--start", "5"}, "--start"},
        {{"--render", "a.mp4", "--from", "5000", "--to", "5000"}, "--from"},
        {{"--render", "a.mp4", "--to", "300000"}, "--to"},
        {{"--render", "a.mp4", "--screenshot", "5"}, "cannot be combined"},
        {{"--output", "a.png"}, "--output"},
        {{"--json", "a.json"}, "--json"},
        {{"--no-dialog", "--from", "5"}, "--from"},
        {{"--bogus"}, "--bogus"},
        {{"--fsaa"}, "--fsaa"},
        {{"--render", "a.mp4", "--crf", "52"}, "--crf"},
        {{"--render", "a.webm", "--crf", "64"}, "--crf"},
        {{"--render", "a.mp4", "--crf", "high"}, "--crf"},
        {{"--render", "frames", "--crf", "20"}, "--crf only works with a video"},
        {{"--render", "a.mp4", "--preset", "turbo"}, "--preset"},
        {{"--render", "a.webm", "--preset", "fast"}, "--preset only works with H.264"},
        {{"--screenshot", "10", "--output", "a.png", "--crf", "20"}, "--crf"},
        {{"--bench", "--preset", "fast"}, "--preset"},
    };
    // Every bad line must refuse to run, exit with 2, name the cause, and keep the error on a
    // single line.
    for (const Case& c : cases) {
        LaunchOptions o;
        const CommandLineResult r = parse(c.args, o);
        std::string joined;
        // The arguments are joined with spaces only to label failures.
        for (const char* a : c.args) joined += std::string(a) + " ";
        EXPECT_FALSE(r.run) << joined;
        EXPECT_EQ(r.exitCode, 2) << joined;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << joined << "-> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << joined << "-> " << r.error;
    }
}

// A build folder runs its own archive; an installed program finds the one in
// its install's share folder; without either the engine names data.pak here.
TEST(DataPath, BesideTheProgramThenTheInstallsShareFolderThenHere) {
    // An empty path means the scratch folder could not be made, and the test stops.
    const std::string root = testsupport::scratchDir("data_path");
    ASSERT_FALSE(root.empty());
    const std::string bin = root + "/bin";
    // The share folder is found relative to the program's folder through
    // LUMIVARRE_DATA_FROM_PROGRAM.
    const std::string installed = bin + "/" + LUMIVARRE_DATA_FROM_PROGRAM + "/data.pak";
    struct Case {
        bool beside, besideIsFolder, inShare;
        std::string programDir, expected;
    };
    // The cases fix the lookup order. A file named data.pak beside the program wins. A folder of
    // that name does not count, so the share copy is used. With neither, the bare "data.pak" is
    // returned. An empty program folder gives "data.pak" even when the share file exists.
    const Case cases[] = {
        {true, false, true, bin, bin + "/data.pak"},
        {true, false, false, bin, bin + "/data.pak"},
        {false, false, true, bin, installed},
        {true, true, true, bin, installed},
        {false, false, false, bin, "data.pak"},
        {false, false, true, "", "data.pak"},
    };
    for (const Case& c : cases) {
        // A POSIX shell empties the scratch root, then rebuilds bin and the share folder, and adds
        // data.pak beside the program (as a file or as a folder) and in the share folder as each
        // case asks. Paths are single-quoted.
        const std::string setUp = "rm -rf '" + root + "'/* && mkdir -p '" + bin + "' '" + bin + "/" +
                                  LUMIVARRE_DATA_FROM_PROGRAM + "'" +
                                  (c.beside ? (c.besideIsFolder ? " && mkdir '" : " && touch '") + bin + "/data.pak'"
                                            : std::string()) +
                                  (c.inShare ? " && touch '" + installed + "'" : std::string());
        // A non-zero status means the setup failed, and the rest of the test is stopped.
        ASSERT_EQ(std::system(setUp.c_str()), 0) << setUp;
        EXPECT_EQ(defaultDataPath(c.programDir), c.expected) << setUp << " (program in '" << c.programDir << "')";
    }
}

TEST(FrameRate, ParsesWholeFractionalAndDecimalRates) {
    struct Case {
        const char* text;
        bool ok;
        int64_t num, den;
    };
    // Whole rates give a denominator of 1. Fractions are reduced (50/2 becomes 25/1). Decimals
    // become a power-of-ten denominator (29.97 becomes 2997/100). 1000 is accepted but 1001 and
    // 1000.000001 are not. 0.5, negative numbers, empty sides, suffixes, exponents and digit
    // strings that would overflow are refused.
    const Case cases[] = {
        {"60", true, 60, 1},        {"30", true, 30, 1},       {"60000/1001", true, 60000, 1001},
        {"29.97", true, 2997, 100}, {"50/2", true, 25, 1},     {"1000", true, 1000, 1},
        {"1001", false, 0, 0},      {"0.5", false, 0, 0},      {"-30", false, 0, 0},
        {"30/", false, 0, 0},       {"/30", false, 0, 0},      {"", false, 0, 0},
        {"30fps", false, 0, 0},     {"1e3", false, 0, 0},
        {"1000.000001", false, 0, 0},
        {"60000600000000109.90001", false, 0, 0},  // its digits would overflow
    };
    for (const Case& c : cases) {
        FrameRate rate;
        std::string error;
        EXPECT_EQ(parseFrameRate(c.text, rate, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rate.num, c.num) << c.text;
            EXPECT_EQ(rate.den, c.den) << c.text;
        } else {
            // Even when called on its own, the parser words its errors in terms of the --fps flag.
            EXPECT_NE(error.find("--fps"), std::string::npos);
        }
    }
}

TEST(FrameRate, FramePositionsRoundToTheNearestMillisecond) {
    // Frame k lies at round(k * 1000 * den / num) ms. At 60 fps, frame 1 is 16.67, which gives 17.
    // At 60000/1001, frame 60000 is exactly 1001000. 13650 frames at 60 fps reach 227500.
    const FrameRate sixty{60, 1}, ntsc{60000, 1001}, thirty{30, 1};
    EXPECT_EQ(sixty.frameOffsetMs(0), 0);
    EXPECT_EQ(sixty.frameOffsetMs(1), 17);  // 16.67
    EXPECT_EQ(sixty.frameOffsetMs(2), 33);  // 33.33
    EXPECT_EQ(sixty.frameOffsetMs(3), 50);
    EXPECT_EQ(ntsc.frameOffsetMs(1), 17);      // 16.683
    EXPECT_EQ(ntsc.frameOffsetMs(60000), 1001000);
    EXPECT_EQ(sixty.frameOffsetMs(13650), 227500);
    // Frames covering a range: positions 0 .. duration, end excluded.
    EXPECT_EQ(thirty.framesFor(227500), 6825);
    EXPECT_EQ(sixty.framesFor(1000), 60);
    EXPECT_EQ(ntsc.framesFor(1000), 60);  // 59.94 rounded up
    EXPECT_EQ(thirty.framesFor(1), 1);
}

TEST(FramePlan, WarmUpRunsTheGridBeforeTheShownMoment) {
    struct Case {
        int fromMs;
        int64_t warmup;
        double startTime;
        double startDelta;
    };
    const FrameRate sixty{60, 1};
    // Warm-up frames are the grid frames positioned before fromMs. startTime is fromMs in seconds,
    // or the grid time when fromMs is a frame's rounded position (17 becomes 1/60). deltaOf(0) is
    // startTime minus the last warm-up frame's time, or one period when there is none. For 40 ms
    // the frames at 0, 17 and 33 come first, giving 3 and a delta of 0.040 - 2/60.
    const Case cases[] = {
        {0, 0, 0.0, 1.0 / 60},
        {50, 3, 0.05, 1.0 / 60},           // on the grid: frame 3
        {17, 1, 1.0 / 60, 1.0 / 60},       // frame 1 shows 17 ms at 1/60 s
        {40, 3, 0.040, 0.040 - 2.0 / 60},  // between frames 2 (33 ms) and 3 (50 ms)
        {1, 1, 0.001, 0.001},
    };
    for (const Case& c : cases) {
        const FramePlan plan(sixty, c.fromMs);
        EXPECT_EQ(plan.warmupFrames, c.warmup) << c.fromMs;
        EXPECT_NEAR(plan.startTime, c.startTime, 1e-12) << c.fromMs;
        EXPECT_NEAR(plan.deltaOf(0), c.startDelta, 1e-12) << c.fromMs;
        // The first shown frame always sits exactly at fromMs, and the frames after it step one
        // full period.
        EXPECT_EQ(plan.positionOf(0), c.fromMs);
        EXPECT_NEAR(plan.deltaOf(1), 1.0 / 60, 1e-12);
        // Every warm-up frame lies before the shown moment.
        if (plan.warmupFrames > 0) {
            // The last warm-up frame's rounded position must lie strictly before the shown moment.
            EXPECT_LT(sixty.frameOffsetMs(plan.warmupFrames - 1), c.fromMs);
        }
    }
    // A render from 1000 ms shows from + round(k * 1000 / fps).
    const FramePlan render(FrameRate{30, 1}, 1000);
    EXPECT_EQ(render.positionOf(1), 1033);
    EXPECT_EQ(render.positionOf(2), 1067);
    EXPECT_NEAR(render.timeOf(3), 1.1, 1e-12);
}

namespace {

// Every field, so that two option sets compare whole.
auto fieldsOf(const LaunchOptions& o) {
    // The frame rate enters as num and den. A field added to LaunchOptions must be added here too,
    // or the round-trip test will not compare it.
    return std::make_tuple(o.mode, o.noDialog, o.width, o.height, o.aspectRatio, o.fsaaSamples, o.windowed, o.mute,
                           o.noOnTop, o.startMs, o.vsync, o.audioOffsetMs, o.display, o.statsPath, o.dataPath,
                           o.screenshotMoments, o.outputPath, o.contactSheetPath, o.everyMs, o.columns, o.renderPath,
                           o.segment, o.segments, o.jobs, o.joinPath, o.joinPieces, o.fps.num, o.fps.den, o.fromMs,
                           o.toMs, o.progress, o.crf, o.preset, o.jsonPath, o.gl);
}

}  // namespace

// A run hands its options to another process (the pieces of --jobs) as a
// command line: parsing that line gives the same options back, in every mode.
TEST(CommandLine, OptionsRoundTripThroughTheirCommandLine) {
    // One line per mode and per group of flags, including the defaults and --gl es3 with the
    // dialog.
    const std::vector<std::vector<const char*>> lines = {
        {},
        {"--no-dialog", "--resolution", "1280x720", "--fsaa", "4", "--windowed", "--mute", "--no-on-top", "--start",
         "96000", "--vsync", "off", "--audio-offset", "-40", "--data", "/tmp/x.pak", "--display", "1", "--stats",
         "frames.csv"},
        {"--display", "2", "--stats", "s.csv"},
        {"--gl", "es3"},  // with the dialog: not one of its choices
        {"--screenshot", "13500,8000", "--output", "shots", "--resolution", "320x240", "--fps", "60000/1001"},
        {"--screenshot", "0", "--output", "a.png", "--aspect", "16:10", "--no-dialog", "--mute"},
        {"--contact-sheet", "s.png", "--every", "5000", "--columns", "3", "--from", "1000", "--to", "60000",
         "--progress"},
        {"--render", "out.mp4", "--fps", "29.97", "--from", "31000", "--to", "33000", "--crf", "20", "--preset",
         "slow", "--segment", "2/3", "--mute", "--resolution", "320x240"},
        {"--render", "frames", "--jobs", "4", "--fsaa", "0", "--aspect", "4:3", "--progress"},
        {"--render", "v.webm", "--crf", "40", "--to", "2000", "--gl", "es3"},
        {"--join", "all.mkv", "p1.mkv", "p2.mkv", "--mute", "--data", "d.pak"},
        {"--bench", "--json", "b.json", "--from", "100000", "--to", "101000", "--fps", "30"},
    };
    for (const std::vector<const char*>& line : lines) {
        LaunchOptions first;
        const CommandLineResult parsed = parse(line, first);
        ASSERT_TRUE(parsed.run) << parsed.error;
        // commandLineOf turns the parsed options back into argument words.
        const std::vector<std::string> again = commandLineOf(first);
        std::vector<const char*> words;
        std::string shown;
        for (const std::string& word : again) {
            // The pointers refer to the strings in again, which must outlive words until the
            // reparse is done.
            words.push_back(word.c_str());
            shown += " " + word;
        }
        LaunchOptions second;
        const CommandLineResult reparsed = parse(words, second);
        ASSERT_TRUE(reparsed.run) << reparsed.error << "\n  from:" << shown;
        // Tuple equality compares every listed field at once. On failure the regenerated line is
        // printed.
        EXPECT_TRUE(fieldsOf(first) == fieldsOf(second)) << "changed on the way:" << shown;
    }
}
