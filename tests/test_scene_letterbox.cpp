// The letterbox on real pixels: black bars over the bottom and top 15 % of the
// window, and grey lines on their inner edges that fade in with engine time
// and out before the music ends.
#include <gtest/gtest.h>

#include "scenes/letterbox_effect.h"
#include "test_scene_support.h"

namespace {

// 300 rows: the lines cover y 45..45.6 and 254.4..255, so rows 45 and 254.
constexpr int kWidth = 80, kHeight = 300;
constexpr int kBottomLine = 45, kTopLine = 254;

class Letterbox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scenetest::startEngine(kWidth, kHeight);
        orbAddEffect(0, 227500, 0, "reunus", new LetterboxEffect());
        orbInitEffects();
    }
    static void TearDownTestSuite() { orbShutDown(); }
};

}  // namespace

TEST_F(Letterbox, BarsAreBlackOverAnyPictureAndTheRestIsLeftAlone) {
    const scenetest::Pixels p = scenetest::drawFrame(100000, 100.0f, 1.0f);  // a white picture beneath
    for (int y = 0; y < kHeight; ++y) {
        const bool bar = y < kBottomLine || y > kTopLine;
        const bool line = y == kBottomLine || y == kTopLine;
        for (int x = 0; x < kWidth; x += 7) {
            const uint8_t* px = p.at(x, y);
            if (bar) {
                ASSERT_EQ(px[0] + px[1] + px[2], 0) << "bar pixel " << x << "," << y;
            } else if (!line) {
                ASSERT_EQ(px[0] + px[1] + px[2], 3 * 255) << "picture pixel " << x << "," << y;
            }
        }
    }
    // Texturing and blending are left on for whoever draws next.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(Letterbox, LinesFadeInWithEngineTimeAndOutBeforeTheMusicEnds) {
    struct Case {
        int ms;
        float timeS;
        int grey;  // 255 * brightness
    };
    const Case cases[] = {
        {0, 0.0f, 0},          {1250, 1.25f, 102},      {2500, 2.5f, 204},     {100000, 100.0f, 204},
        {226500, 226.5f, 204}, {226800, 226.8f, 144},  // 0.8 * cos(pi/4)
        {227100, 227.1f, 0},   {227500, 227.5f, 0},
    };
    for (const Case& c : cases) {
        const scenetest::Pixels p = scenetest::drawFrame(c.ms, c.timeS, 1.0f);
        for (int y : {kBottomLine, kTopLine}) {
            const uint8_t* px = p.at(kWidth / 2, y);
            EXPECT_NEAR(px[0], c.grey, 1) << c.ms << " ms, row " << y;
            EXPECT_EQ(px[0], px[1]);
            EXPECT_EQ(px[1], px[2]);
        }
    }
}
