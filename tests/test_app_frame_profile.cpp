// The benchmark's frame parts: every scene gets one figure per frame taken
// apart that it drew in, a pass is counted to the scene that ran it, and the
// frame's own parts (presenting, the rest) one figure per frame.
#include <gtest/gtest.h>

#include "app/bench/frame_profile.h"
#include "test_render_support.h"

namespace {

// Draws a capture with a glow and an overlay, or nothing at all.
class PassEffect : public VELMORA_ORBISANE::Base {
public:
    explicit PassEffect(bool passes) : passes_(passes) {}
    void draw() override {
        if (!passes_) return;
        rtest::capture([] { rtest::fillRect(100, 100, 900, 900, 1, 0.5f, 0.2f); });
        g_postProcessor.glowComposite(6, 0.007f, 0.007f, 0.91f, -1, 1);
        drawScreenQuad(false, false);
    }

private:
    bool passes_;
};

class FrameProfileTest : public rtest::GlTest {};

TEST_F(FrameProfileTest, PartsAreCountedToTheSceneThatDrewThem) {
    rtest::openWindow(320, 240);
    rtest::startChain();
    orbAddEffect(0, 1000, 10, "glowing", new PassEffect(true));
    orbAddEffect(500, 1000, 0, "quiet", new PassEffect(false));
    orbInitEffects();

    const int positions[] = {0, 250, 500, 750};  // "quiet" draws in the last two
    FrameProfile profile;
    ASSERT_TRUE(profile.start({4, 2}, 4)) << "llvmpipe offers timestamp queries";
    for (int k = 0; k < 4; ++k) {
        orbSetManualClock(positions[k], k / 60.0f, 1 / 60.0f);
        profile.beginFrame();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        orbRun();
        glFinish();
        profile.beginPresent();
        platformSwapBuffers(orbGetHDC());
        profile.endFrame();
        // A frame drawn without beginFrame is not taken apart.
        orbRun();
        glFinish();
    }
    profile.stop();

    for (FramePart part : {FramePart::Own, FramePart::Glow, FramePart::Edge, FramePart::Overlay}) {
        EXPECT_EQ(profile.series(0, part).gpuMs.size(), 4u);
        EXPECT_EQ(profile.series(0, part).cpuMs.size(), 4u);
        EXPECT_EQ(profile.series(1, part).gpuMs.size(), 2u);
    }
    for (int k = 0; k < 4; ++k) {
        // The glow's draws cost something on both clocks; the quiet scene ran none.
        EXPECT_GT(profile.series(0, FramePart::Glow).gpuMs[k], 0.0f) << k;
        EXPECT_GT(profile.series(0, FramePart::Glow).cpuMs[k], 0.0f) << k;
        EXPECT_EQ(profile.series(0, FramePart::Edge).cpuMs[k], 0.0f) << k;
    }
    for (int k = 0; k < 2; ++k) EXPECT_EQ(profile.series(1, FramePart::Glow).cpuMs[k], 0.0f) << k;
    EXPECT_EQ(profile.series(-1, FramePart::Present).gpuMs.size(), 4u);
    EXPECT_EQ(profile.series(-1, FramePart::Other).cpuMs.size(), 4u);
    EXPECT_EQ(profile.stalls(), 0) << "with glFinish every frame nothing is waited for";
    orbClearEffects();
}

}  // namespace
