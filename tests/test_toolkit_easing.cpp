// The easing functions and the random generator, on the values the show relies on.
#include <gtest/gtest.h>

#include "toolkit/easing.h"
#include "toolkit/show_state.h"

TEST(Easing, RampsAndPulsesAtTheirEdges) {
    EXPECT_EQ(linearRamp(5, 5, 10), 0.0f);
    EXPECT_EQ(linearRamp(10, 5, 10), 1.0f);
    EXPECT_FLOAT_EQ(linearRamp(7.5f, 5, 10), 0.5f);
    EXPECT_EQ(cosineEase(5, 5, 10), 0.0f);
    EXPECT_EQ(cosineEase(5.01f, 5, 10), 0.0f) << "1 - cos below 0.001 snaps to 0";
    EXPECT_NEAR(cosineEase(7.5f, 5, 10), 0.2929f, 1e-4);
    EXPECT_EQ(cosineEase(10, 5, 10), 1.0f);
    EXPECT_EQ(sinePulse(7.5f, 5, 10, 2.0f), 1.0f) << "gain above 1 plateaus at 1";
    EXPECT_NEAR(sinePulse(7.5f, 5, 10, 0.5f), 0.5f, 1e-6);
    EXPECT_EQ(sinePulse(5, 5, 10, 1.0f), 0.0f);
    EXPECT_EQ(sinePulse(10, 5, 10, 1.0f), 0.0f);
}

TEST(Easing, SphericalVectorMeasuresThetaFromZ) {
    const auto top = sphericalVector(2.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(top.z, 2.0f);
    EXPECT_FLOAT_EQ(top.x, 0.0f);
    const auto side = sphericalVector(1.0f, 1.5707963f, 0.0f);
    EXPECT_NEAR(side.x, 1.0f, 1e-6);
    EXPECT_NEAR(side.z, 0.0f, 1e-6);
}

TEST(Random, SequenceFromSeedOne) {
    const ShowState show;
    randomSeed(1);
    EXPECT_EQ(randomInt(), 41);
    EXPECT_EQ(randomInt(), 18467);
    randomSeed(1);
    EXPECT_FLOAT_EQ(random01(), 0.0041f);
    EXPECT_FLOAT_EQ(random01(), 0.8467f);
    randomSeed(1);
    const auto v = randomVector();  // draws 41, 18467, 6334: first is z, third is x
    EXPECT_NEAR(v.x, 0.1334f, 1e-6);
    EXPECT_NEAR(v.y, 0.3467f, 1e-6);
    EXPECT_NEAR(v.z, -0.4959f, 1e-6);
}

TEST(SceneProgress, RunsFromStartToEndAndAnEmptyWindowIsAtItsStart) {
    struct Case {
        float time;
        uint32_t start, end;
        float p;
    };
    const Case cases[] = {
        {64000, 64000, 80000, 0.0f},
        {72000, 64000, 80000, 0.5f},
        {80000, 64000, 80000, 1.0f},
        {227500, 208000, 227500, 1.0f},
        // No length to divide by: 0, never NaN or infinity.
        {5000, 5000, 5000, 0.0f},
        {6000, 5000, 5000, 0.0f},
        {5000, 6000, 5000, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sceneProgress(c.time, c.start, c.end), c.p) << c.time << " in " << c.start << ".." << c.end;
}

namespace {
// The fades as the scenes wrote them out before they shared fadeInOut, with
// their slopes as literals; fadeInOut must give the same bits everywhere in a
// scene's window, or pictures change.
float writtenOut(int which, float p) {
    float f = 1.0f;
    switch (which) {
    case 0:  // growing ribbons' bars, flashing strands, curtain
        if (p >= 0.0f && p <= 0.1f) f = 10.0f * p;
        if (p >= 0.9f && p <= 1.0f) f = (1.0f - (p - 0.9f) * 9.999998f) * f;
        break;
    case 1:  // ribbon ladder
        if (p >= 0.0f && p <= 0.1f) f = 10.0f * p;
        if (p >= 0.99f && p <= 1.0f) f *= 1.0f - (p - 0.99f) * 100.0001f;
        break;
    case 2:  // rain
        if (p >= 0.0f && p <= 0.15f) f = p * 6.6666665f;
        if (p >= 0.8f && p <= 1.0f) f = f * (1.0f - (p - 0.8f) * 5.0000005f);
        break;
    case 3:  // end screen
        if (p >= 0.0f && p <= 0.02f) f = p * 50.0f;
        if (p >= 0.99f && p <= 1.0f) f *= 1.0f - (p - 0.99f) * 100.0001f;
        break;
    case 4:  // circling strands
        if (p >= 0.0f && p <= 0.1f) f = 10.0f * p;
        if (p >= 0.8f && p <= 0.9f) f = (1.0f - (p - 0.8f) * 10.000004f) * f;
        if (p > 0.9f) f = 0.0f;
        break;
    default:  // curve tubes: in only
        if (p >= 0.0f && p <= 0.1f) f = 10.0f * p;
    }
    return f;
}
}  // namespace

TEST(Fades, GiveTheScenesWrittenOutValuesBitForBit) {
    struct Window {
        float inEnd, outStart, outEnd;
    };
    const Window windows[] = {{0.1f, 0.9f, 1.0f}, {0.1f, 0.99f, 1.0f}, {0.15f, 0.8f, 1.0f}, {0.02f, 0.99f, 1.0f},
                              {0.1f, 0.8f, 0.9f}};
    for (int which = 0; which <= 5; ++which) {
        // Every progress a 60 fps frame of the longest scene can have, and the window edges.
        for (int k = 0; k <= 2000; ++k) {
            for (float p : {k / 2000.0f, 0.02f, 0.1f, 0.15f, 0.8f, 0.9f, 0.99f}) {
                const float got = which < 5 ? fadeInOut(p, windows[which].inEnd, windows[which].outStart,
                                                        windows[which].outEnd)
                                            : fadeIn(p, 0.1f);
                ASSERT_EQ(got, writtenOut(which, p)) << "fade " << which << " at p " << p;
            }
        }
    }
}

TEST(Fades, OutsideTheWindowAndEmptyWindowsAreStepsNeverNaN) {
    EXPECT_EQ(fadeInOut(-0.5f, 0.1f, 0.9f, 1.0f), 0.0f) << "before the fade-in";
    EXPECT_EQ(fadeInOut(1.5f, 0.1f, 0.9f, 1.0f), 0.0f) << "after the fade-out";
    EXPECT_EQ(fadeIn(3.0f, 0.1f), 1.0f);
    EXPECT_EQ(fadeIn(0.0f, 0.0f), 1.0f) << "no fade-in: at full strength from the start";
    EXPECT_EQ(fadeInOut(0.5f, 0.1f, 0.5f, 0.5f), 0.0f) << "no fade-out: gone at its moment";
    EXPECT_EQ(fadeInOut(0.4f, 0.1f, 0.5f, 0.5f), 1.0f);
}
