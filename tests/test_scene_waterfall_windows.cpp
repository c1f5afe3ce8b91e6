// When the two waterfall scenes show their pictures, and how the edge
// scene's blur strengths swing with its beat.
#include <gtest/gtest.h>

#include "scenes/edge_waterfall_effect.h"
#include "scenes/spectrum_waterfall_effect.h"

TEST(WaterfallScenes, PicturesFadeInAndOutInTheirWindows) {
    struct Case {
        float p, alpha;
        float slack;
    };
    // The makers' picture: 12160 to 16000 ms, opaque 12800 to 15360 ms.
    const Case opening[] = {{0.0f, 0, 0}, {0.76f, 0, 0}, {0.77f, 0.2611f, 1e-3f}, {0.8f, 1, 1e-4f},
                            {0.9f, 1, 0},  {0.96f, 1, 1e-4f}, {0.99f, 0.2611f, 1e-3f}, {1.0f, 0, 0}};
    for (const Case& c : opening)
        EXPECT_NEAR(SpectrumWaterfallEffect::pictureAlpha(c.p), c.alpha, c.slack) << "opening p " << c.p;
    // The show's name: 20000 to 24480 ms of music, opaque about 20747 to 23733 ms.
    const Case edge[] = {{0.0f, 0, 0},         {0.25f, 0, 0},        {0.2967f, 1, 1e-3f},
                         {0.4f, 1, 0},         {0.4833f, 1, 1e-3f},  {0.52f, 0.2239f, 1e-3f},
                         {0.53f, 0, 0},        {0.9f, 0, 0}};
    for (const Case& c : edge)
        EXPECT_NEAR(EdgeWaterfallEffect::pictureAlpha(c.p), c.alpha, c.slack) << "edge p " << c.p;
}

TEST(WaterfallScenes, EdgeAndGlowBlurSwingWithTheBeat) {
    EXPECT_FLOAT_EQ(EdgeWaterfallEffect::edgeBlurAlpha(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EdgeWaterfallEffect::edgeBlurAlpha(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(EdgeWaterfallEffect::glowBlurAlpha(1.0f), 0.71f);
    EXPECT_FLOAT_EQ(EdgeWaterfallEffect::glowBlurAlpha(0.0f), 0.69f);
}
