// The two strand scenes: the beat-driven picks, beat count and bars of the
// flashing strands, the swaying length of the circling strands and their fade.
#include <gtest/gtest.h>

#include <cmath>

#include "scenes/circling_strands_effect.h"
#include "scenes/flashing_strands_effect.h"
#include "test_scene_tubes_fixture.h"

namespace {

int litCount(const StrandBundle& bundle) {
    int n = 0;
    for (uint8_t h : bundle.highlighted) n += h;
    return n;
}

}  // namespace

TEST(CirclingStrands, StrandsSwayBetweenTwoSegmentsAndAllButTheClosingOne) {
    const float halfPi = 1.5707963f;
    const struct {
        float p, phase;
        int segments;
    } cases[] = {
        {0.0f, -halfPi, 2},  // sin = -1: (0.05 * 50) = 2.5
        {0.0f, 0.0f, 27},    // sin = 0: 0.55 * 50
        {0.0f, halfPi, 49},  // 1.05 * 50 = 52 would reach the zero-area segment
        {0.0f, 1.12f, 49},   // sin = 0.9: exactly 50
        {1.0f, -9.0f - halfPi, 2},  // the sway angle is 9p
    };
    for (const auto& c : cases)
        EXPECT_EQ(CirclingStrandsEffect::visibleSegments(c.p, c.phase, 50), c.segments)
            << "p " << c.p << " phase " << c.phase;
}

TEST_F(SceneFixture, FlashingStrandsPickOnEachBeatAndCountBeatsForTheBars) {
    FlashingStrandsEffect scene;
    scene.init(160000, 192000);
    drawAt(scene, 160000);
    EXPECT_EQ(scene.beatCount, 0) << "a first tick never reports a beat";
    EXPECT_EQ(litCount(scene.bundle), 10) << "the picks made at construction stay lit";
    EXPECT_EQ(scene.barPosition, 0.34f);

    const std::vector<uint8_t> constructionPick = scene.bundle.highlighted;
    drawAt(scene, 160499);
    EXPECT_EQ(scene.beatCount, 0);
    drawAt(scene, 160500);
    EXPECT_EQ(scene.beatCount, 1);
    EXPECT_NE(scene.bundle.highlighted, constructionPick);
    EXPECT_GE(scene.barPosition, 0.25f);
    EXPECT_LE(scene.barPosition, 0.43f);
    drawAt(scene, 160700);
    EXPECT_EQ(scene.beatCount, 1) << "one beat per 500 ms period";

    // Late in the scene the picks light trunc(27 p) + 10 strands.
    drawAt(scene, 191500);  // p = 0.984375
    EXPECT_EQ(scene.beatCount, 2);
    EXPECT_EQ(litCount(scene.bundle), 36);
}

TEST_F(SceneFixture, CirclingStrandsFadeInFromBlackAndEndBlack) {
    CirclingStrandsEffect scene;
    scene.init(208000, 227500);
    const struct {
        int position;
        bool black;
    } frames[] = {{208000, true}, {215000, false}, {225600, true}, {227500, true}};
    for (const auto& f : frames) {
        drawAt(scene, f.position);
        if (f.black)
            EXPECT_EQ(brightestChannel(), 0) << "at " << f.position << " ms";
        else
            EXPECT_GT(brightestChannel(), 30) << "at " << f.position << " ms";
    }
}
