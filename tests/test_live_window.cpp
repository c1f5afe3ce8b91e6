// The show's window on a real X server (a private Xvfb of 1280x1024): a window
// larger than the desktop shrinks to fit it; full screen toggles to the whole
// screen and back; the picture is put on the screen upright, scaled by whole
// pixels when the scale is a whole number; the pointer hides in full screen and
// after 2 s without movement in a window. With and without multisampling (a
// multisampled picture is kept top row first, like a window).
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/orbisane.h"
#include "platform/platform.h"
#include "test_app_support.h"
#include "test_xvfb.h"

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

void pumpEvents() {
    PlatformMessage message;
    for (int i = 0; i < 1000 && platformPeekMessage(message); ++i) {
    }
}

// A red square at the picture's top left and a green one at its bottom right,
// `side` pixels each, on black; drawn the way scenes draw.
void drawMarkers(int w, int h, int side) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    orbPerspective2D(static_cast<float>(w), static_cast<float>(h));
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2i(0, h - side);
    glVertex2i(side, h - side);
    glVertex2i(side, h);
    glVertex2i(0, h);
    glColor3f(0, 1, 0);
    glVertex2i(w - side, 0);
    glVertex2i(w, 0);
    glVertex2i(w, side);
    glVertex2i(w - side, side);
    glEnd();
}

std::string pixel(const std::string& rgb, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * kScreenW + x) * 3;
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned char>(rgb[at]),
                  static_cast<unsigned char>(rgb[at + 1]), static_cast<unsigned char>(rgb[at + 2]));
    return text;
}

bool pointerShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

class LiveWindow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { orbSetLogSink([this](const std::string& line) { log += line; }); }
    // The engine lets go of the display before the server goes: Xlib ends a
    // process whose server disappears under it.
    void TearDown() override {
        orbShutDown();
        orbConfigure(OrbOptions{});
        orbSetLogSink(nullptr);
        server.reset();
    }
    std::string log;
    std::unique_ptr<testsupport::Xvfb> server;
};

}  // namespace

TEST_P(LiveWindow, FitsTheDesktopTogglesFullScreenAndShowsThePictureUpright) {
    server = std::make_unique<testsupport::Xvfb>(kScreenW, kScreenH);
    ASSERT_TRUE(server->running()) << "Xvfb did not start (make deps installs it)";
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const int samples = GetParam();

    // Larger than the desktop: the window shrinks to fit, shape kept.
    orbConfigure(OrbOptions{});
    orbInitEx(1600, 1200, 32, false, false, false, false, samples, 0, LUMIVARRE_TEST_DATA);
    pumpEvents();
    EXPECT_FALSE(orbIsFullscreen());
    EXPECT_EQ(orbGetWindowWidth(), 1600) << "the picture keeps the chosen size";
    OrbPresentRect r = orbGetPresentRect();
    EXPECT_EQ(r.drawableWidth, 1280);
    EXPECT_EQ(r.drawableHeight, 960);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 960);
    EXPECT_FALSE(r.wholeScale);
    orbShutDown();

    // 640x480 in a window: shown pixel for pixel.
    orbInitEx(640, 480, 32, false, false, false, false, samples, 0, LUMIVARRE_TEST_DATA);
    pumpEvents();
    r = orbGetPresentRect();
    EXPECT_EQ(r.drawableWidth, 640);
    EXPECT_EQ(r.drawableHeight, 480);
    EXPECT_TRUE(r.wholeScale);
    orbPresent();
    EXPECT_TRUE(pointerShown()) << "a window shows the pointer while it moves";

    // Full screen: twice the size (whole pixels), black bars above and below.
    orbToggleFullscreen();
    pumpEvents();
    EXPECT_TRUE(orbIsFullscreen());
    r = orbGetPresentRect();
    EXPECT_EQ(r.drawableWidth, kScreenW);
    EXPECT_EQ(r.drawableHeight, kScreenH);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 32);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 960);
    EXPECT_TRUE(r.wholeScale);
    // The first swap after a change of size may still go to buffers of the
    // old size; a running show simply draws its next frame.
    for (int frame = 0; frame < 2; ++frame) {
        drawMarkers(640, 480, 16);
        orbPresent();
        platformSwapBuffers(orbGetHDC());
        glFinish();
        pumpEvents();  // also sends what the swap queued to the server
    }
    EXPECT_FALSE(pointerShown()) << "no pointer in full screen";
    const std::string screen = server->grab(kScreenW, kScreenH);
    ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenW) * kScreenH * 3) << "x11grab failed";
    // Each picture pixel a 2x2 square: the red square covers the top-left 32x32
    // of the picture's place, exactly; the green one its bottom-right corner.
    EXPECT_EQ(pixel(screen, 0, 31), "000000") << "border";
    EXPECT_EQ(pixel(screen, 0, 32), "ff0000") << "the picture's top-left corner is at the top left";
    EXPECT_EQ(pixel(screen, 31, 63), "ff0000");
    EXPECT_EQ(pixel(screen, 32, 63), "000000");
    EXPECT_EQ(pixel(screen, 31, 64), "000000");
    EXPECT_EQ(pixel(screen, 1279, 991), "00ff00") << "and its bottom-right corner at the bottom right";
    EXPECT_EQ(pixel(screen, 1248, 960), "00ff00");
    EXPECT_EQ(pixel(screen, 1247, 960), "000000");
    EXPECT_EQ(pixel(screen, 1279, 959), "000000");
    EXPECT_EQ(pixel(screen, 1279, 992), "000000") << "border";

    // Back to the window of before; the pointer shows until it has rested 2 s.
    orbToggleFullscreen();
    pumpEvents();
    EXPECT_FALSE(orbIsFullscreen());
    r = orbGetPresentRect();
    EXPECT_EQ(r.drawableWidth, 640);
    EXPECT_EQ(r.drawableHeight, 480);
    EXPECT_TRUE(pointerShown());
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    orbPresent();
    EXPECT_FALSE(pointerShown()) << "hidden after 2 s without movement";
    EXPECT_EQ(log.find("full screen refused"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Live, LiveWindow, ::testing::Values(0, 2),
                         [](const auto& info) { return "fsaa" + std::to_string(info.param); });

TEST(LiveDisplay, ADisplayTheDesktopLacksIsRefusedBeforeAnythingOpens) {
    const testsupport::Xvfb server(800, 600);
    ASSERT_TRUE(server.running()) << "Xvfb did not start (make deps installs it)";
    const std::string dir = testsupport::scratchDir("live_display");
    const testsupport::ProgramResult r = testsupport::runProgram(
        {"--data", LUMIVARRE_TEST_DATA, "--display", "1"}, dir, {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lumivarre: --display 1: there is no such display (this desktop has 1: 0..0)\n");
}
