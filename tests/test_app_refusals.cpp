// A driver refusal that comes in the middle of a headless render, from inside
// a frame: the process still ends there, but as a failure, and the video holds
// the frames drawn before it and plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/headless_driver.h"
#include "engine/orbisane.h"
#include "gl/desktop_gl.h"
#include "platform/platform.h"
#include "render/render_messages.h"
#include "render/render_targets.h"
#include "test_app_support.h"

namespace {

using UseProgramFn = void (*)(GLhandleARB);
UseProgramFn s_realUse = nullptr;

// From music position 1500 ms on, the driver turns the framebuffer down at
// the first shader program a frame uses: the refusal the status check raises,
// but inside a frame (the targets' own status is checked once, at start-up,
// and their binds go through the engine, past these entry points).
void useFailingLate(GLhandleARB program) {
    if (orbGetModulePosition() >= 1500)
        refuseStart(render_text::kFramebufferUnsupported, render_text::kCaptionError, kBoxOk | kBoxIconWarning, 0);
    s_realUse(program);
}

void* lookUpWithLateFailure(const char* name) {
    void* real = glxDriverGetProcAddress(name);
    if (std::string(name) != "glUseProgramObjectARB") return real;
    s_realUse = reinterpret_cast<UseProgramFn>(real);
    return reinterpret_cast<void*>(useFailingLate);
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
