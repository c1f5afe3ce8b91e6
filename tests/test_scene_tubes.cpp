// The two tube scenes: how much of each tube shows at the ends of the scene,
// the accent counting that switches the ring bands, and the fade from black.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/curve_tubes_effect.h"
#include "scenes/tube_bundle_effect.h"
#include "test_scene_tubes_fixture.h"

TEST(CurveTubes, SegmentsDrawnGrowFromAboutASixthToTheWholeTube) {
    const struct {
        float p, beat;
        int segments;
    } cases[] = {
        {0.0f, 0.0f, 115},  // 749 * 0.3912^2 = 114.6
        {0.0f, 1.0f, 116},  // a beat adds one segment
        {1.0f, 0.0f, 749},
        {1.0f, 1.0f, 750},  // the zero-area closing segment may be included
        {1.5f, 1.0f, 750},  // never more than the tube has
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveTubesEffect::visibleSegments(c.p, c.beat, 750), c.segments) << "p " << c.p << " b " << c.beat;
}

TEST(TubeBundle, SegmentsDrawnGrowButNeverReachTheClosingSegment) {
    const struct {
        float p;
        int rings, segments;
    } cases[] = {
        {0.0f, 850, 56}, {0.0f, 1750, 114},  // cosineEase(0, -0.3, 1) = 0.065
        {1.0f, 850, 849}, {1.0f, 1750, 1749}, {-0.5f, 850, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TubeBundleEffect::visibleSegments(c.p, c.rings), c.segments) << "p " << c.p << " M " << c.rings;
}

TEST(TubeBundle, BandsFollowTheAccentCount) {
    // Band i (z from 2i) shows while the count is not a multiple of i + 1.
    const struct {
        int count;
        bool shown[4];  // bands 1, 2, 4, 5
    } cases[] = {{0, {false, false, false, false}},
                 {1, {true, true, true, true}},
                 {2, {false, true, true, true}},
                 {6, {false, false, true, false}}};
    const int bands[4] = {1, 2, 4, 5};
    for (const auto& c : cases)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(TubeBundleEffect::accentBandShown(bands[b], c.count), c.shown[b])
                << "count " << c.count << " band " << bands[b];
}

TEST_F(SceneFixture, TubeBundleCountsEachAccentOnceFromTheSecondOn) {
    TubeBundleEffect scene;
    scene.init(96000, 128000);
    // The accent sounding at the start (from 95832 ms) is not counted; each
    // later onset is, once, however many frames its envelope sounds for.
    drawAt(scene, 96000);
    drawAt(scene, 97000);
    EXPECT_EQ(scene.accentCount, 0);
    const std::vector<Envelope>& accents = scene.accents.envelopes();
    ASSERT_EQ(accents.size(), 18u);
    for (size_t k = 1; k < accents.size(); ++k) {
        drawAt(scene, accents[k].start);
        drawAt(scene, (accents[k].start + accents[k].end) / 2);
        EXPECT_EQ(scene.accentCount, static_cast<int>(k)) << "after the accent at " << accents[k].start << " ms";
    }
    drawAt(scene, 127000);
    EXPECT_EQ(scene.accentCount, 17);
    scene.init(96000, 128000);
    EXPECT_EQ(scene.accentCount, 0);
}

TEST_F(SceneFixture, TubeScenesAreBuiltTheSameEveryTimeWithFiniteColours) {
    CurveTubesEffect a, b;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.tubes[i].colour.x, b.tubes[i].colour.x);
        EXPECT_EQ(a.tubes[i].positions[3000].z, b.tubes[i].positions[3000].z);
        EXPECT_TRUE(std::isfinite(a.tubes[i].colour.length()) && a.tubes[i].colour.length() >= 0.7f);
    }
    TubeBundleEffect c;
    const int rings[8] = {850, 950, 1050, 1750, 1750, 1050, 850, 850};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c.tubes[i].ringSize, 6);
        EXPECT_EQ(c.tubes[i].ringCount, rings[i]);
        EXPECT_TRUE(std::isfinite(c.tubes[i].colour.length()) && c.tubes[i].colour.length() >= 0.7f);
    }
}

TEST_F(SceneFixture, CurveTubesStartFromBlackAndThenShow) {
    CurveTubesEffect scene;
    scene.init(64000, 80000);
    drawAt(scene, 64000);
    EXPECT_EQ(brightestChannel(), 0) << "everything is faded out at the first frame";
    drawAt(scene, 70000);
    EXPECT_GT(brightestChannel(), 100);
}
