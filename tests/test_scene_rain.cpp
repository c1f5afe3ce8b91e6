// The rain overlay: its strength over the scene, and on real pixels that it
// only ever adds light, faintly, and is invisible at both ends of the scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenes/rain_overlay_effect.h"
#include "test_scene_support.h"

TEST(RainStrength, FadesInOverTheFirstFifteenthsAndOutOverTheLastFifth) {
    struct Case {
        float p, strength;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.075f, 0.5f}, {0.15f, 1.0f}, {0.5f, 1.0f},
                          {0.8f, 1.0f}, {0.9f, 0.5f},   {1.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(RainOverlayEffect::strength(c.p), c.strength, 1e-5f) << c.p;
}

namespace {

class Rain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scenetest::startEngine(160, 120);
        orbAddEffect(128000, 161000, 7, "sade", new RainOverlayEffect());
        orbInitEffects();
    }
    static void TearDownTestSuite() { orbShutDown(); }

    static int brightest(const scenetest::Pixels& p) {
        return *std::max_element(p.rgb.begin(), p.rgb.end());
    }
};

}  // namespace

TEST_F(Rain, InvisibleAtBothEndsOfTheScene) {
    EXPECT_EQ(brightest(scenetest::drawFrame(128000, 128.0f)), 0);
    EXPECT_EQ(brightest(scenetest::drawFrame(161000, 161.0f)), 0);
}

TEST_F(Rain, OnlyAddsFaintLightToThePictureBeneath) {
    // Mid-scene over black: streaks, at most the two layers' alphas (0.24 + 0.18).
    const scenetest::Pixels black = scenetest::drawFrame(144500, 144.5f, 0.0f);
    EXPECT_GT(brightest(black), 20);
    EXPECT_LE(brightest(black), 108);

    // Over grey: nothing gets darker, and the streaks sit where they were.
    const scenetest::Pixels grey = scenetest::drawFrame(144500, 144.5f, 0.5f);
    for (size_t i = 0; i < grey.rgb.size(); ++i) {
        ASSERT_GE(grey.rgb[i], 127) << i;
        ASSERT_NEAR(grey.rgb[i] - 128, black.rgb[i], 2) << i;
    }
}

TEST_F(Rain, StreaksFallDownTheWindow) {
    // Frames 16 ms apart: the near layer moves 21 * 16 / 33000 of a texture height,
    // a few rows. The best match of the later frame is the earlier one shifted down.
    const scenetest::Pixels a = scenetest::drawFrame(144500, 144.5f);
    const scenetest::Pixels b = scenetest::drawFrame(144516, 144.516f);
    auto mismatch = [&](int shift) {
        long sum = 0;
        for (int y = 10; y < a.height - 10; ++y) {
            for (int x = 0; x < a.width; ++x) sum += std::abs(int(b.at(x, y)[0]) - int(a.at(x, y + shift)[0]));
        }
        return sum;
    };
    long best = mismatch(0);
    int bestShift = 0;
    for (int shift = -6; shift <= 6; ++shift) {
        if (mismatch(shift) < best) {
            best = mismatch(shift);
            bestShift = shift;
        }
    }
    EXPECT_GT(bestShift, 0) << "b(x, y) = a(x, y + shift): the picture moved down by shift rows";
}
