// The platform layer: signals arrive as quit messages, message boxes reach the
// observer and stderr and never block without a display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/platform.h"
#include "test_xvfb.h"

// Every test decides its own display: the tests start without one, whatever
// the session they run in has (a desktop's would put the program's error
// boxes on it, waiting for a click); those that need one start an X server of
// their own (test_xvfb.h). Before main, so before any test or its cases.
const bool g_startWithoutDisplay = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return true;
}();

namespace {

TEST(Platform, SigtermAndSigintArriveAsOneQuitEach) {
    platformInstallSignalHandlers();
    PlatformMessage message;
    while (platformPeekMessage(message)) {
    }
    EXPECT_FALSE(platformInterrupted());
    std::raise(SIGTERM);
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.kind, PlatformMessageKind::Quit);
    EXPECT_TRUE(platformInterrupted());
    EXPECT_FALSE(platformPeekMessage(message)) << "one signal, one message";
    std::raise(SIGINT);
    ASSERT_TRUE(platformPeekMessage(message));
    EXPECT_EQ(message.kind, PlatformMessageKind::Quit);
}

TEST(Platform, BoxesGoToTheObserverAndStderr) {
    std::vector<PlatformBoxRecord> boxes;
    platformSetBoxObserver([&](const PlatformBoxRecord& b) { boxes.push_back(b); });
    ::testing::internal::CaptureStderr();
    platformMessageBox(nullptr, "GL_FRAMEBUFFER_UNSUPPORTED_EXT!", "ERROR", kBoxIconWarning | kBoxTopmost);
    const std::string err = ::testing::internal::GetCapturedStderr();
    platformSetBoxObserver(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "GL_FRAMEBUFFER_UNSUPPORTED_EXT!");
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].style, kBoxIconWarning | kBoxTopmost);
    EXPECT_EQ(err, "ERROR: GL_FRAMEBUFFER_UNSUPPORTED_EXT!\n");
}

TEST(Platform, WithoutADisplayBoxesOnlyPrint) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(platformHasDisplay());
    setenv("DISPLAY", ":97", 1);  // nobody listens there
    EXPECT_FALSE(platformHasDisplay());
    ::testing::internal::CaptureStderr();
    platformMessageBox(nullptr, "text", "caption", kBoxOk);  // would hang if it tried to show
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "caption: text\n");
}

// A server that resets when its last client leaves turns away, now and then, a
// connection made as the last one closes: each probe here comes just after the
// previous one closed. Without a second try, about one in a hundred was missed.
TEST(Platform, FindsAnXServerThatResetsBetweenClients) {
    const testsupport::Xvfb server(320, 240, testsupport::Xvfb::Resets);
    ASSERT_TRUE(server.running()) << "Xvfb did not start (make deps installs it)";
    int missed = 0;
    for (int probe = 0; probe < 200; ++probe) missed += platformHasDisplay() ? 0 : 1;
    EXPECT_EQ(missed, 0) << "probes of 200 that found no display";
}

}  // namespace

namespace {

TEST(Platform, PumpReportsQuitKeysAndTheRest) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    PlatformMessage message;
    while (platformPeekMessage(message)) {
    }
    auto key = [](Uint32 type, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_q);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event other{};
    other.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&other);

    const struct {
        PlatformMessageKind kind;
        int key;
    } expected[] = {{PlatformMessageKind::KeyDown, kPlatformKeyEscape},
                    {PlatformMessageKind::KeyUp, kPlatformKeyEscape},
                    {PlatformMessageKind::KeyDown, 'Q'},
                    {PlatformMessageKind::Quit, 0},
                    {PlatformMessageKind::Other, 0}};
    for (const auto& want : expected) {
        ASSERT_TRUE(platformPeekMessage(message));
        EXPECT_EQ(message.kind, want.kind);
        EXPECT_EQ(message.key, want.key);
    }
    EXPECT_FALSE(platformPeekMessage(message));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
