// A live show started late (--start MS) catches up on the 60 fps grid before
// its music starts, so its first frame at MS is the headless screenshot of MS.
// The live start-up runs for real on SDL's offscreen driver; only the clock of
// that first frame is set by hand, to the one the screenshot uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/show/frame_plan.h"
#include "app/capture/png_image.h"
#include "app/live/live_show.h"
#include "engine/orbisane.h"
#include "test_app_support.h"

namespace {

constexpr int kW = 96, kH = 72;

// The picture's pixels, top row first (as a PNG stores them): the engine's
// own framebuffer, which the window only shows.
std::vector<uint8_t> pictureTopDown() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    orbReadPicture(rgb.data());
    return rgb;
}

}  // namespace

TEST(LiveStart, FirstFrameAtTheStartIsTheScreenshotOfThatMoment) {
    // 200 s: the hit columns and the curtain's sway phase only come out right
    // when every frame since the scene began has been advanced.
    const int startMs = 200000;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    LaunchOptions launch;
    launch.noDialog = true;
    launch.width = kW;
    launch.height = kH;
    launch.windowed = true;
    launch.mute = true;
    launch.startMs = startMs;
    ShowConfig config = showConfig(launch, LUMIVARRE_TEST_DATA);
    config.engine = OrbOptions{};  // live, not headless
    config.engine.startMs = startMs;
    startShow(config);
    // The catch-up's last frame was 199983 ms; the live clock starts at 200000.
    EXPECT_GE(orbGetModulePosition(), startMs) << "the clocks are live again after the catch-up";
    // Engine time too is where a run from the start has it: the opening
    // volume ramp and the fade-ins are long over.
    EXPECT_GE(orbGetTime(), startMs / 1000.0f);
    EXPECT_LT(orbGetTime(), startMs / 1000.0f + 1.0f);
    orbUpdateTimer();
    EXPECT_GE(orbGetTime(), startMs / 1000.0f) << "and it goes on from there";
    EXPECT_GE(orbGetDeltaTime(), 0.0f);
    EXPECT_LT(orbGetDeltaTime(), 1.0f);

    const FramePlan plan(FrameRate{60, 1}, startMs);
    orbSetManualClock(plan.positionOf(0), static_cast<float>(plan.timeOf(0)), static_cast<float>(plan.deltaOf(0)));
    drawShowFrame();
    const std::vector<uint8_t> live = pictureTopDown();
    shutDownShow();
    orbConfigure(OrbOptions{});

    const std::string dir = testsupport::scratchDir("live_start");
    const testsupport::ProgramResult shot =
        testsupport::runProgram({"--data", LUMIVARRE_TEST_DATA, "--resolution", "96x72", "--fps", "60", "--screenshot",
                                 std::to_string(startMs), "--output", dir + "/shot.png"},
                                dir);
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    int w = 0, h = 0;
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(readPngRgb(dir + "/shot.png", w, h, expected, error)) << error;
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    int lit = 0;
    for (uint8_t c : expected) lit += c > 16;
    EXPECT_GT(lit, 100) << "the moment should show something";
    EXPECT_TRUE(live == expected) << "the live start's first frame differs from the screenshot";
}
