// The ribbon curtain's hit columns (cursor walk, level replacement) and its
// sway phase steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/ribbon_curtain_effect.h"
#include "toolkit/show_state.h"

namespace {
struct Move { int position; int cursor; };

// Walks the music position ms by ms and records where the cursor moves.
std::vector<Move> walkCursor(RibbonCurtainEffect& scene, int from, int to) {
    std::vector<Move> moves;
    int cursor = scene.cursor();
    for (int t = from; t <= to; ++t) {
        scene.feedHits(t, 1.0f);
        if (scene.cursor() != cursor) moves.push_back({t, cursor = scene.cursor()});
    }
    return moves;
}
}  // namespace

TEST(CurtainHits, CursorMovesOnceOnEveryHitOnsetInsideTheScene) {
    RibbonCurtainEffect scene;
    scene.init(192000, 208000);
    ASSERT_EQ(scene.hits().envelopes().size(), 27u);
    EXPECT_EQ(scene.columnX(0), 167.0f);
    EXPECT_EQ(scene.columnX(3), 566.0f);

    // The first hit (191915) still sounds at 192000 but is envelope 0, so it
    // moves nothing. 199611 and 199807 were placed in the opposite order and
    // still move the cursor once each, in time order.
    const std::vector<Move> expected = {
        {193893, 1}, {194838, 2}, {195326, 3}, {195629, 4}, {197840, 5}, {199388, 6}, {199611, 7},
        {199807, 8}, {201845, 9}, {202894, 10}, {203336, 11}, {203639, 12}, {207824, 13},
    };
    const std::vector<Move> moves = walkCursor(scene, 192000, 208000);
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].position, expected[i].position) << "move " << i;
        EXPECT_EQ(moves[i].cursor, expected[i].cursor) << "move " << i;
    }
    EXPECT_FLOAT_EQ(scene.level(0), 65.0f / 150.0f) << "the first hit, 85 ms old, fed slot 0 at 192000";
}

TEST(CurtainHits, CursorStopsAtTheLastSlot) {
    // Past the scene the remaining hits (the reversed 215793/215587 pair among
    // them) would walk on; the cursor must stay inside the 25 slots.
    RibbonCurtainEffect scene;
    scene.init(192000, 208000);
    walkCursor(scene, 191900, 220000);
    EXPECT_EQ(scene.cursor(), 24);
    scene.init(192000, 208000);
    EXPECT_EQ(scene.cursor(), 0) << "init starts the walk again";
    EXPECT_EQ(scene.hits().envelopes().size(), 27u) << "a second init does not double the hits";
}

TEST(CurtainHits, StrongHitAlwaysReplacesWeakOneOnlyRaises) {
    RibbonCurtainEffect scene;
    scene.init(192000, 208000);
    // The hit at 193893 feeds slot 1; its linear envelope lasts 150 ms.
    struct Step { int position; float strength; float level; };
    const Step steps[] = {
        {193893, 1.0f, 1.0f},         // onset: full level
        {193923, 1.0f, 0.8f},         // 0.8 > 0.705 replaces the brighter 1
        {193953, 1.0f, 0.8f},         // 0.6 is not above 0.705 and lower: kept
        {193908, 0.9f, 0.81f},        // 0.9 * 0.9 = 0.81, above the threshold again
        {193900, 0.5f, 0.81f},        // strength scales the hit: 0.477 is kept out
    };
    for (const Step& s : steps) {
        scene.feedHits(s.position, s.strength);
        EXPECT_EQ(scene.cursor(), 1) << "at " << s.position;
        EXPECT_NEAR(scene.level(1), s.level, 1e-6) << "at " << s.position;
    }
}

TEST(CurtainPhase, StepsOfAThousandthWithALowerBound) {
    // Silent music: 0.0003 per thousandth of the scene, however the frames fall.
    {
        const ShowState show;
        for (int frame = 1; frame <= 1000; ++frame) RibbonCurtainEffect::advancePhase(frame * 0.0005f, 0.0f);
        EXPECT_NEAR(show.ribbonCurtain.phase, 499 * 0.0003f, 0.0003f * 1.01f);
    }

    // Loud music only adds once the ease has risen; at p = 0 it adds nothing.
    ShowState show;
    RibbonCurtainEffect::advancePhase(0.0f, 5000.0f);
    EXPECT_EQ(show.ribbonCurtain.phase, 0.0f);
    show.ribbonCurtain.steps.last = 0.2f;  // the last frame fell at p = 0.2
    RibbonCurtainEffect::advancePhase(0.2105f, 5000.0f);  // 10 steps, k = 1
    EXPECT_NEAR(show.ribbonCurtain.phase, 10 * (std::pow(4.0f, 1.05f) + 0.0003f), 1e-4);
    EXPECT_NEAR(show.ribbonCurtain.steps.pending, 0.0005f, 1e-6) << "the remainder carries over";
}

TEST(CurtainStrength, FadesInAndOutOverATenth) {
    struct Case { float p, a; };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.05f, 0.5f}, Case{0.5f, 1.0f}, Case{0.95f, 0.5f},
                         Case{1.0f, 0.0f}}) {
        EXPECT_NEAR(RibbonCurtainEffect::strength(c.p), c.a, 1e-5) << "p " << c.p;
    }
}
