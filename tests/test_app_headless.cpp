// The program's headless modes end to end: screenshots and renders are
// frame-exact and repeatable, videos carry the right streams, an interrupted
// render leaves a playable file, and what cannot work is refused clearly.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/png_image.h"
#include "test_app_support.h"
#include "test_engine_fixture.h"

using testsupport::fileExists;
using testsupport::ProgramResult;
using testsupport::runProgram;

namespace {

// A moment with plenty on screen (the edge-traced waterfall) that is quick to reach.
const std::string kMoment = "20000";
// Arguments every run here starts with: the test data and a 96x72 picture, which keeps each run
// quick; pixels() below insists on that size, so a run that changes --resolution cannot be read
// with it.
const std::vector<std::string> kSmall = {"--data", LUMIVARRE_TEST_DATA, "--resolution", "96x72"};

// Puts the shared arguments in front of the case's own, so a run's own flags come after the common
// ones; args is taken by value, so the caller's list is not changed.
std::vector<std::string> with(std::vector<std::string> args) {
    args.insert(args.begin(), kSmall.begin(), kSmall.end());
    return args;
}

// Reads the PNG as packed RGB, three bytes a pixel, row by row. A failed read or a size other than
// 96x72 is recorded as a failure rather than stopping the test, so the comparison that follows
// also reports which file was wrong.
std::vector<uint8_t> pixels(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    EXPECT_TRUE(readPngRgb(path, w, h, rgb, error)) << error;
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 72);
    return rgb;
}

// Counts channel bytes, not pixels, brighter than 16, so the thresholds of 200 used below are out
// of 96 * 72 * 3 = 20736 bytes.
int nonBlack(const std::vector<uint8_t>& rgb) {
    int n = 0;
    for (uint8_t v : rgb) n += v > 16;
    return n;
}

// Returns ffprobe's stdout and stderr together as bare key=value lines; -count_frames makes
// ffprobe decode the stream, so nb_read_frames is a count of frames actually decoded rather than a
// header figure.
std::string probe(const std::string& file, const std::string& entries) {
    return testsupport::capture("ffprobe -v error -count_frames -show_entries " + entries +
                                " -of default=noprint_wrappers=1 '" + file + "' 2>&1");
}

}  // namespace

// Two renders into folders a and b and two screenshots of 20067 ms must give byte-identical
// frames, and the screenshots must equal frame 4 of the render.
TEST(Headless, ScreenshotsAndRendersShowTheSameFramesEveryTime) {
    const std::string dir = testsupport::scratchDir("headless_frames");
    // 20000..20100 ms at 60 fps: six frames at 20000, 20017, 20033, 20050, 20067, 20083.
    for (const char* name : {"a", "b"}) {
        // The render covers --from up to but not including --to: 100 ms at 60 fps is six frames,
        // numbered 0 to 5, and no frame 6 is written (checked below).
        const ProgramResult r = runProgram(with({"--render", dir + "/" + name, "--from", kMoment, "--to", "20100"}), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A finished run names its output on stderr after "Wrote".
        EXPECT_NE(r.err.find("Wrote " + dir + "/" + name), std::string::npos) << r.err;
    }
    const ProgramResult shot = runProgram(with({"--screenshot", "20067", "--output", dir + "/shot.png"}), dir);
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    const ProgramResult again = runProgram(with({"--screenshot", "20067", "--output", dir + "/again.png"}), dir);
    ASSERT_EQ(again.exitCode, 0) << again.err;

    for (int k = 0; k < 6; ++k) {
        // With k below 10, the five zeros and one digit give the six-digit names frame_000000.png
        // to frame_000005.png.
        const std::string frame = "/frame_00000" + std::to_string(k) + ".png";
        EXPECT_EQ(pixels(dir + "/a" + frame), pixels(dir + "/b" + frame)) << frame;
    }
    EXPECT_FALSE(fileExists(dir + "/a/frame_000006.png"));
    // Frame 4 is at 20000 + 4 * 1000 / 60 = 20066.7 ms, so a screenshot of 20067 ms has to land on
    // the same grid frame.
    const std::vector<uint8_t> fourth = pixels(dir + "/a/frame_000004.png");
    EXPECT_GT(nonBlack(fourth), 200) << "the moment should show something";
    EXPECT_EQ(pixels(dir + "/shot.png"), fourth);
    EXPECT_EQ(pixels(dir + "/again.png"), fourth);
    EXPECT_NE(pixels(dir + "/a/frame_000000.png"), fourth) << "the frames should move";

    // Sound for exactly the six frames: 0.1 s of 48000 Hz stereo 16-bit.
    EXPECT_EQ(testsupport::readFile(dir + "/a/audio.wav").size(), 44u + 4800u * 4u);
}

// A moment off the 60 fps grid: the render from 20040 to 20041 makes one frame, which must equal
// the screenshot of 20040.
TEST(Headless, AMomentBetweenGridFramesIsTheSameInScreenshotAndRender) {
    const std::string dir = testsupport::scratchDir("headless_offgrid");
    // 20040 lies between the 60 fps frames at 20033 and 20050.
    const ProgramResult render = runProgram(with({"--render", dir + "/r", "--from", "20040", "--to", "20041"}), dir);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const ProgramResult shot = runProgram(with({"--screenshot", "20040", "--output", dir + "/shot.png"}), dir);
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    EXPECT_EQ(pixels(dir + "/shot.png"), pixels(dir + "/r/frame_000000.png"));
}

// Without antialiasing the picture is read straight from its framebuffer, not
// through the first-sample copy the default (above) goes through: a render,
// which reads RGBA, and a screenshot, which reads RGB, must still agree.
TEST(Headless, WithoutAntialiasingRenderedFramesAreTheScreenshots) {
    // Render and screenshot both at kMoment with --fsaa 0; the render's range of 1 ms yields its
    // single frame_000000.png.
    const std::string dir = testsupport::scratchDir("headless_fsaa0");
    const ProgramResult r =
        runProgram(with({"--fsaa", "0", "--mute", "--render", dir + "/r", "--from", kMoment, "--to", "20001"}), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ProgramResult s = runProgram(with({"--fsaa", "0", "--screenshot", kMoment, "--output", dir + "/shot.png"}), dir);
    ASSERT_EQ(s.exitCode, 0) << s.err;
    const std::vector<uint8_t> frame = pixels(dir + "/r/frame_000000.png");
    EXPECT_GT(nonBlack(frame), 200) << "the moment should show something";
    EXPECT_EQ(pixels(dir + "/shot.png"), frame);
}

// One run a container: the file's extension decides the codecs checked below, and each run is one
// second long, 20000 to 21000 ms.
TEST(Headless, VideosCarryOnePictureAndOneSoundStreamOfTheRange) {
    if (testsupport::capture("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        const char* file;
        const char* fps;
        const char* size;
        const char* videoCodec;
        const char* audioCodec;
        int frames;
    };
    // frames is one second's worth: 30 at 30 fps, and at 60000/1001 (about 59.94) fps the frames
    // at k * 16.68 ms below 1000 ms are k = 0..59, so 60.
    const Case cases[] = {
        {"clip.mp4", "30", "96x72", "h264", "aac", 30},
        {"clip.webm", "60000/1001", "97x73", "vp9", "opus", 60},  // VP9 takes odd sizes
    };
    const std::string dir = testsupport::scratchDir("headless_video");
    for (const Case& c : cases) {
        const std::string out = dir + "/" + c.file;
        // Built without with(), because each case sets its own resolution.
        const ProgramResult r = runProgram({"--data", LUMIVARRE_TEST_DATA, "--resolution", c.size, "--render", out,
                                            "--fps", c.fps, "--from", kMoment, "--to", "21000"},
                                           dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string size = c.size;
        // Splits a size such as "97x73" at the x into "97" and "73".
        const std::string w = size.substr(0, size.find('x')), h = size.substr(size.find('x') + 1);
        // ffprobe prints the keys in its own order, codec_name first, so the expected text follows
        // that order with one line per key.
        EXPECT_EQ(probe(out, "stream=codec_type,codec_name,width,height,nb_read_frames -select_streams v"),
                  std::string("codec_name=") + c.videoCodec + "\ncodec_type=video\nwidth=" + w + "\nheight=" + h +
                      "\nnb_read_frames=" + std::to_string(c.frames) + "\n")
            << c.file;
        EXPECT_EQ(probe(out, "stream=codec_type,codec_name -select_streams a"),
                  std::string("codec_name=") + c.audioCodec + "\ncodec_type=audio\n")
            << c.file;
        // The sound lasts as long as the picture: one second.
        const std::string audioEnd = testsupport::capture(
            "ffmpeg -v error -i '" + out + "' -map 0:a -f s16le -ac 1 -ar 1000 - 2>/dev/null | wc -c");
        // The sound is decoded to 16-bit mono at 1000 Hz, two bytes a sample, so one second is
        // 2000 bytes; 60 bytes is 30 samples, 30 ms, either way.
        EXPECT_NEAR(std::stod(audioEnd), 2000.0, 60.0) << c.file << ": bytes of 1000 Hz mono sound";
    }
}

TEST(Headless, AnInterruptedRenderLeavesAPlayableVideo) {
    if (testsupport::capture("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    const std::string dir = testsupport::scratchDir("headless_interrupt");
    const std::string out = dir + "/cut.mp4";
    // A range of three minutes, far more than the wait below, so the child is still rendering when
    // it is signalled.
    testsupport::Child child(with({"--render", out, "--fps", "30", "--from", kMoment, "--to", "200000"}), dir);
    ASSERT_TRUE(child.running());
    // Wait until ffmpeg has written some frames, then Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    // Polls every 200 ms until the file holds 20000 bytes or 240 s have passed; the signal is sent
    // either way, and the frame count below then shows whether anything was written.
    while (std::chrono::steady_clock::now() < deadline && testsupport::readFile(out).size() < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    child.signal(SIGINT);
    const ProgramResult r = child.wait();
    // 130 is 128 plus SIGINT's number 2, the usual exit status of a run ended by Ctrl-C.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted after"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << r.err;
    const std::string frames = probe(out, "stream=nb_read_frames -select_streams v");
    // rfind at position 0 checks that the output starts with the key; substr(15) then skips the 15
    // characters of "nb_read_frames=".
    ASSERT_EQ(frames.rfind("nb_read_frames=", 0), 0u) << frames;
    EXPECT_GT(std::stoi(frames.substr(15)), 0);
    // With -v error and the null muxer, ffmpeg prints something only when decoding hits an error.
    EXPECT_EQ(testsupport::capture("ffmpeg -v error -i '" + out + "' -f null - 2>&1"), "") << "decodes cleanly";
}

TEST(Headless, WhatCannotWorkIsRefusedWithOneClearMessage) {
    const std::string dir = testsupport::scratchDir("headless_refusals");
    // Writes to /dev/full fail for lack of space, so a render into this link is the case that must
    // end "incomplete".
    ASSERT_EQ(::symlink("/dev/full", (dir + "/full.mp4").c_str()), 0);
    {
        // An empty regular file, given where the program expects a folder.
        std::FILE* f = std::fopen((dir + "/plain.txt").c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    // An archive the engine opens but that lacks everything the show needs.
    const std::string empty = dir + "/no_entries.pak";
    // An archive whose only entry is readme.txt.
    std::ofstream(empty, std::ios::binary) << engine_fixture::makeZip({{"readme.txt", "x"}});
    // env entries are NAME=value settings for the child; says is text stderr must contain;
    // mustNotExist, when not empty, is a path the refused run must not have created.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
        std::string says;
        std::string mustNotExist;
    };
    // Among them: PATH set to the scratch folder hides ffmpeg; two screenshot moments need a
    // folder for --output; an unknown --fps is a usage error with exit code 2; with DISPLAY and
    // WAYLAND_DISPLAY empty and no headless mode the message must point to --screenshot.
    const Case cases[] = {
        {{"--data", LUMIVARRE_TEST_DATA, "--render", dir + "/odd.mp4", "--resolution", "97x73"}, {}, 1,
         "even width and height", dir + "/odd.mp4"},
        {with({"--render", dir + "/none.mp4"}), {"PATH=" + dir}, 1, "ffmpeg was not found", dir + "/none.mp4"},
        {with({"--render", dir + "/missing/x.mkv"}), {}, 1, "does not exist", dir + "/missing"},
        {with({"--render", dir + "/plain.txt"}), {}, 1, "is not a folder", ""},
        {with({"--screenshot", "100", "--output", dir + "/missing/x.png"}), {}, 1, "does not exist", ""},
        {with({"--screenshot", "100,200", "--output", dir + "/plain.txt"}), {}, 1, "is not a folder", ""},
        {{"--data", dir + "/nothing.pak", "--screenshot", "100", "--output", dir + "/x.png"}, {}, 1,
         dir + "/nothing.pak", dir + "/x.png"},
        {{"--data", empty, "--screenshot", "100", "--output", dir + "/y.png", "--resolution", "64x48"}, {}, 1,
         "lumivarre: ", dir + "/y.png"},
        {with({"--render", dir + "/full.mp4", "--from", "1000", "--to", "1500"}), {}, 1, "incomplete", ""},
        {{"--fps", "12"}, {}, 2, "--fps", ""},
        {{}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, "--screenshot", ""},
    };
    for (const Case& c : cases) {
        // The arguments joined with spaces, only for the failure messages.
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        const ProgramResult r = runProgram(c.args, dir, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << joined << "\n" << r.err;
        EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << joined << "\n" << r.err;
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fileExists(c.mustNotExist)) << joined;
        }
        // For exit code 2 the only newline must be the last character, so the message is one line.
        if (c.exitCode == 2) {
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }
}
