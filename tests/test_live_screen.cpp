// The live show on a real X server (a private Xvfb, whose screen cannot change
// its mode): full screen covers the whole screen, the picture is scaled to fit
// with its shape kept and black borders, the letterbox lines sit at 15 % of
// the picture's height from its top and bottom edges, and the picture drawn
// live is, byte for byte, the headless picture of the same moment. The clock
// is fixed (the manual clock), the screen is grabbed with ffmpeg's x11grab.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/show/frame_plan.h"
#include "app/capture/png_image.h"
#include "app/live/live_show.h"
#include "engine/orbisane.h"
#include "platform/platform.h"
#include "test_app_support.h"
#include "test_xvfb.h"

namespace {

struct ScreenCase {
    const char* name;
    int screenW, screenH;
    int width, height;
    const char* aspect;
    // Where the picture must land (from the top left).
    int pictureX, pictureY, pictureW, pictureH;
};
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class LiveScreen : public ::testing::TestWithParam<ScreenCase> {
protected:
    // The show lets go of the display before the server goes: Xlib ends a
    // process whose server disappears under it.
    void TearDown() override {
        shutDownShow();
        orbConfigure(OrbOptions{});
        server.reset();
    }
    std::unique_ptr<testsupport::Xvfb> server;
};

// The moment: the opening waterfall with the letterbox lines fully lit
// (engine time 3 s); ten frames per second keep the warm-up short.
constexpr int kMomentMs = 3000;
constexpr const char* kFps = "10";

// Mean brightness of screen row y, and whether every pixel of it is black.
double rowMean(const std::string& rgb, int width, int y, bool* black = nullptr) {
    double sum = 0;
    bool allBlack = true;
    for (int x = 0; x < width; ++x) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        const int v = static_cast<unsigned char>(rgb[at]) + static_cast<unsigned char>(rgb[at + 1]) +
                      static_cast<unsigned char>(rgb[at + 2]);
        sum += v / 3.0;
        allBlack = allBlack && v == 0;
    }
    if (black) *black = allBlack;
    return sum / width;
}

}  // namespace

TEST_P(LiveScreen, FullScreenFitsThePictureAndDrawsWhatHeadlessDraws) {
    const ScreenCase& c = GetParam();
    const std::string dir = testsupport::scratchDir(std::string("live_screen_") + c.name);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);

    // The headless picture of the same moment, rendered meanwhile.
    testsupport::Child headless({"--data", LUMIVARRE_TEST_DATA, "--screenshot", std::to_string(kMomentMs), "--output",
                                 dir + "/headless.png", "--resolution", size, "--aspect", c.aspect, "--fps", kFps,
                                 "--fsaa", "2"},
                                dir);

    server = std::make_unique<testsupport::Xvfb>(c.screenW, c.screenH);
    ASSERT_TRUE(server->running()) << "Xvfb did not start (make deps installs it)";
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    // The live show, full screen, on the fixed clock of a headless run.
    LaunchOptions launch;
    launch.noDialog = true;
    launch.width = c.width;
    launch.height = c.height;
    std::string error;
    ASSERT_TRUE(parseFrameRate(kFps, launch.fps, error));
    launch.aspectRatio = std::string(c.aspect) == "16:9" ? 2 : 0;
    launch.fsaaSamples = 2;
    launch.mute = true;
    ShowConfig config = showConfig(launch, LUMIVARRE_TEST_DATA);
    config.engine = OrbOptions{};
    startShow(config);
    EXPECT_TRUE(orbIsFullscreen());
    EXPECT_EQ(orbGetWindowWidth(), c.width) << "the window as the show sees it is the picture";
    EXPECT_EQ(orbGetWindowHeight(), c.height);

    // The frames before the moment advanced alone, as the screenshot does.
    const FramePlan plan(launch.fps, kMomentMs);
    ASSERT_TRUE(advanceShowTo(plan));
    orbSetManualClock(plan.positionOf(0), static_cast<float>(plan.timeOf(0)), static_cast<float>(plan.deltaOf(0)));
    drawShowFrame();
    std::vector<uint8_t> live(static_cast<size_t>(c.width) * c.height * 3);
    orbReadPicture(live.data());

    const OrbPresentRect rect = orbGetPresentRect();
    orbPresent();
    platformSwapBuffers(orbGetHDC());
    glFinish();
    PlatformMessage message;  // pumping also sends what the swap queued to the server
    while (platformPeekMessage(message)) {
    }
    const std::string screen = server->grab(c.screenW, c.screenH);
    shutDownShow();

    // Live and headless: the same bytes.
    const testsupport::ProgramResult shot = headless.wait();
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    int w = 0, h = 0;
    std::vector<uint8_t> reference;
    ASSERT_TRUE(readPngRgb(dir + "/headless.png", w, h, reference, error)) << error;
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    size_t differing = 0;
    for (size_t i = 0; i < live.size(); ++i) differing += live[i] != reference[i];
    EXPECT_EQ(differing, 0u) << "bytes of the live picture that differ from the headless one";
    writePngRgb(dir + "/live.png", c.width, c.height, live.data(), error);

    // The screen: the picture where it must be, the rest black.
    EXPECT_EQ(rect.drawableWidth, c.screenW) << "full screen covers the screen";
    EXPECT_EQ(rect.drawableHeight, c.screenH);
    EXPECT_EQ(rect.x, c.pictureX);
    EXPECT_EQ(rect.y, c.pictureY);
    EXPECT_EQ(rect.width, c.pictureW);
    EXPECT_EQ(rect.height, c.pictureH);
    ASSERT_EQ(screen.size(), static_cast<size_t>(c.screenW) * c.screenH * 3) << "x11grab failed";
    writePngRgb(dir + "/screen.png", c.screenW, c.screenH, reinterpret_cast<const uint8_t*>(screen.data()), error);
    for (int y = 0; y < c.screenH; ++y) {
        if (y >= c.pictureY && y < c.pictureY + c.pictureH) continue;
        bool black = false;
        rowMean(screen, c.screenW, y, &black);
        ASSERT_TRUE(black) << "border row " << y << " is not black";
    }
    // The letterbox lines: the brightest rows near 15 % of the picture's
    // height from its top and from its bottom edge, lit across the whole
    // width, with black bars between them and the edges.
    for (const double share : {0.15, 0.85}) {
        const double expected = c.pictureY + share * c.pictureH;
        int brightest = -1;
        double best = -1;
        for (int y = static_cast<int>(expected) - 6; y <= static_cast<int>(expected) + 6; ++y) {
            const double mean = rowMean(screen, c.screenW, y);
            if (mean > best) {
                best = mean;
                brightest = y;
            }
        }
        EXPECT_NEAR(brightest, expected, 2.0) << "the line at " << share * 100 << " % of the picture";
        EXPECT_GT(best, 60.0) << "a lit line across the width";
        const int barFrom = share < 0.5 ? c.pictureY : static_cast<int>(expected) + 4;
        const int barTo = share < 0.5 ? static_cast<int>(expected) - 4 : c.pictureY + c.pictureH;
        for (int y = barFrom; y < barTo; ++y) {
            bool black = false;
            rowMean(screen, c.screenW, y, &black);
            ASSERT_TRUE(black) << "letterbox bar row " << y << " is not black";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Live, LiveScreen,
                         ::testing::Values(ScreenCase{"xga_on_sxga", 1280, 1024, 1024, 768, "4:3", 0, 32, 1280, 960},
                                           ScreenCase{"hd_on_full_hd", 1920, 1080, 1280, 720, "16:9", 0, 0, 1920, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });
