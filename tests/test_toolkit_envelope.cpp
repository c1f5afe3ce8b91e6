// Envelope shapes, the capped sum and the onset trigger that scenes switch on.
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/envelope.h"

TEST(Envelope, ShapesAtStartMiddleAndEnd) {
    struct Case { int curve; double middle; };
    // Value halfway through a 1000 ms envelope for each curve type; 0 and 7
    // fall back to the straight line.
    const Case cases[] = {
        {1, 0.5}, {2, std::cos(0.5 * 1.55)}, {3, 0.25}, {4, 0.125},
        {5, 0.0625}, {6, 0.03125}, {0, 0.5}, {7, 0.5},
    };
    for (const Case& c : cases) {
        const Envelope e{c.curve, 1000, 2000};
        EXPECT_DOUBLE_EQ(e.value(1000), 1.0) << "curve " << c.curve;
        EXPECT_NEAR(e.value(1500), c.middle, 1e-12) << "curve " << c.curve;
        EXPECT_EQ(e.value(2000), 0.0) << "end is exclusive, curve " << c.curve;
        EXPECT_EQ(e.value(999), 0.0) << "curve " << c.curve;
    }
    EXPECT_NEAR(Envelope({2, 0, 1000}).value(999), std::cos(0.999 * 1.55), 1e-12)
        << "the cosine shape ends near cos(1.55), not at 0";
}

TEST(Envelope, EmptyOrBackwardsSpansNeverSound) {
    // start == end or end before start: silent everywhere, and no division by zero.
    for (const Envelope& e : {Envelope{1, 500, 500}, Envelope{2, 600, 500}}) {
        for (int t : {400, 500, 550, 600, 700}) EXPECT_EQ(e.value(t), 0.0);
    }
    EXPECT_NEAR(Envelope({1, -2147483647, 2147483647}).value(0), 0.5, 1e-9)
        << "spans wider than int must not overflow";
}

TEST(EnvelopeTrack, EmptyTrackIsSilentAndNeverTriggers) {
    EnvelopeTrack track;
    for (int t : {-100, 0, 1000, 227500}) {
        EXPECT_EQ(track.level(t), 0.0f);
        EXPECT_FALSE(track.isNewTrigger());
    }
}

TEST(EnvelopeTrack, OverlappingEnvelopesSumAndCapAtOne) {
    EnvelopeTrack track;
    track.add(0, 1000, 1);    // 0.7 at 300
    track.add(200, 700, 1);   // 0.6 at 300
    EXPECT_EQ(track.level(300), 1.0f);
    EXPECT_TRUE(track.isNewTrigger());
    EXPECT_EQ(track.lastTriggerIndex(), 1) << "the later-added envelope is the latest";
    EXPECT_FLOAT_EQ(track.level(900), 0.1f) << "after the second ends only the first remains";
}

TEST(EnvelopeTrack, SumIsRoundedToFloatAtEachStep) {
    EnvelopeTrack track;
    track.add(0, 3, 1);  // 1/3 at position 2
    track.add(0, 4, 1);  // 1/2
    const double a = 1.0 / 3.0, b = 0.5;
    const float stepwise = float(float(0.0f + a) + b);
    ASSERT_NE(stepwise, float(a + b)) << "fixture must tell the two roundings apart";
    EXPECT_EQ(track.level(2), stepwise);
}

TEST(EnvelopeTrack, TriggerRisesOnceAtEachOnsetAfterTheFirst) {
    EnvelopeTrack track;
    track.add(1000, 2000, 1);
    track.add(3000, 4000, 3);
    track.add(3500, 4500, 1);

    struct Step { int position; float level; bool trigger; int last; };
    const Step steps[] = {
        {500, 0.0f, false, 0},
        {1000, 1.0f, false, 0},   // envelope 0 first: the index already reads 0
        {1500, 0.5f, false, 0},
        {1995, 0.005f, false, 0}, // below 0.01: nothing is latest, index kept
        {2500, 0.0f, false, 0},
        {3000, 1.0f, true, 1},    // onset of envelope 1
        {3100, 0.81f, false, 1},  // same hit decaying: no new trigger
        {3500, 1.0f, true, 2},    // envelope 2 overlaps and takes over
        {3995, 0.505025f, false, 2},
        {4200, 0.3f, false, 2},
        {4496, 0.004f, false, 2}, // flag stays down while nothing exceeds 0.01
    };
    for (const Step& s : steps) {
        EXPECT_NEAR(track.level(s.position), s.level, 1e-6) << "at " << s.position;
        EXPECT_EQ(track.isNewTrigger(), s.trigger) << "at " << s.position;
        EXPECT_EQ(track.lastTriggerIndex(), s.last) << "at " << s.position;
    }
}

TEST(EnvelopeTrack, GoingBackToAnEarlierHitTriggersAgain) {
    // A seek backwards makes an earlier envelope the latest again.
    EnvelopeTrack track;
    track.add(0, 1000, 1);
    track.add(2000, 3000, 1);
    track.level(2100);
    EXPECT_TRUE(track.isNewTrigger());
    track.level(100);
    EXPECT_TRUE(track.isNewTrigger());
    EXPECT_EQ(track.lastTriggerIndex(), 0);
}
