// The easing functions and the random generator, on the values the show relies on.
#include <gtest/gtest.h>

#include "toolkit/easing.h"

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
