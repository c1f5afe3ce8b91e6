// A driver refusal that comes in the middle of a headless render, from inside
// a frame: the process still ends there, but as a failure, and the video holds
// the frames drawn before it and plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/headless_driver.h"
#include "engine/orbisane.h"
#include "render/gl_extensions.h"
#include "test_app_support.h"

namespace {

using StatusFn = GLenum (*)(GLenum);
StatusFn s_realStatus = nullptr;

// The driver calls the framebuffer unsupported from music position 1500 ms on.
GLenum statusFailingLate(GLenum target) {
    if (orbGetModulePosition() >= 1500) return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    return s_realStatus(target);
}

void* lookUpWithLateFailure(const char* name) {
    void* real = glxDriverGetProcAddress(name);
    if (std::string(name) != "glCheckFramebufferStatusEXT") return real;
    s_realStatus = reinterpret_cast<StatusFn>(real);
    return reinterpret_cast<void*>(statusFailingLate);
}

[[noreturn]] void renderIntoRefusal(const std::string& video) {
    GlDriverHooks hooks;
    hooks.getProcAddress = lookUpWithLateFailure;
    glxSetDriverHooks(hooks);
    LaunchOptions options;
    options.mode = RunMode::Render;
    options.renderPath = video;
    options.width = 96;
    options.height = 72;
    options.fps = FrameRate{10, 1};
    options.fromMs = 1000;
    options.toMs = 3000;
    const int code = runRender(options, LUMIVARRE_TEST_DATA);
    std::fprintf(stderr, "render returned %d\n", code);
    std::exit(42);
}

}  // namespace

TEST(RefusalDeathTest, ARefusalInsideARenderedFrameFinishesTheVideoAndFails) {
    if (testsupport::capture("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    const std::string dir = testsupport::scratchDir("refusal_in_frame");
    const std::string video = dir + "/cut.mp4";
    // Frames at 1000, 1100, ... 1400 ms are drawn; the one at 1500 ms is refused.
    EXPECT_EXIT(renderIntoRefusal(video), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("ERROR: GL_FRAMEBUFFER_UNSUPPORTED_EXT!"),
                                 ::testing::HasSubstr("stopped after 5 of 20 frames; " + video + " holds them"),
                                 ::testing::Not(::testing::HasSubstr("Wrote")),
                                 ::testing::Not(::testing::HasSubstr("render returned"))));
    EXPECT_EQ(testsupport::capture("ffprobe -v error -count_frames -select_streams v -show_entries "
                                   "stream=nb_read_frames -of default=noprint_wrappers=1 '" + video + "'"),
              "nb_read_frames=5\n");
    EXPECT_EQ(testsupport::capture("ffmpeg -v error -i '" + video + "' -f null - 2>&1"), "") << "decodes cleanly";
}
