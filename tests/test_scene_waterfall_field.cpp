// The spectrum waterfall's history: the strict step rule with its carried
// remainder, and rows flowing from the newest place toward the oldest.
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/waterfall_field.h"

using VELMORA_ORBISANE::Vector;

namespace {

// Each read returns the next value of a counter in every band, so a row's
// height tells which step wrote it.
int g_reads = 0;
void countingSpectrum(float* buffer, int count) {
    ++g_reads;
    for (int i = 0; i < count; ++i) buffer[i] = static_cast<float>(g_reads);
}

void faultySpectrum(float* buffer, int count) {
    for (int i = 0; i < count; ++i) buffer[i] = i % 2 ? -0.5f : 0.25f;
}

const WaterfallShape kOpening{50, 100, 0.08f, 0.8f, 0.001f, Vector(0.015f, 0.01f, 0.0f)};
const WaterfallShape kEdge{80, 100, 0.05f, 0.7f, 0.0005f, Vector(0.015f, 0.0f, 0.0f)};

}  // namespace

TEST(WaterfallField, StepsOnlyWhenMoreThanAStepIsPending) {
    struct Frame {
        float p;
        int steps;
    };
    struct Case {
        const char* name;
        WaterfallShape shape;
        Frame frames[4];
    };
    const Case cases[] = {
        // exactly one step's worth runs none; it carries and the next frame steps
        {"opening", kOpening, {{0.001f, 0}, {0.0015f, 1}, {0.0019f, 0}, {0.0049f, 3}}},
        {"edge", kEdge, {{0.0005f, 0}, {0.0011f, 2}, {0.0012f, 0}, {0.0027f, 3}}},
        // a frame that does not move runs nothing; a big jump runs many
        {"jump", kOpening, {{0.0f, 0}, {0.0f, 0}, {0.1f, 99}, {0.1f, 0}}},
    };
    for (const Case& c : cases) {
        WaterfallField field(c.shape);
        FixedSteps steps;
        g_reads = 0;
        int total = 0;
        for (const Frame& f : c.frames) {
            EXPECT_EQ(field.advance(steps, f.p, countingSpectrum), f.steps) << c.name << " at p " << f.p;
            EXPECT_EQ(steps.last, f.p);
            total += f.steps;
        }
        EXPECT_EQ(g_reads, total) << c.name << ": one spectrum read per step";
    }
}

TEST(WaterfallField, NewestRowEntersAtHighXAndFlowsDown) {
    WaterfallField field(kOpening);
    FixedSteps steps;
    g_reads = 0;
    EXPECT_EQ(field.advance(steps, 0.0035f, countingSpectrum), 3);
    // Rows 49, 48, 47 hold reads 3, 2, 1 raised to 0.8; everything older is still flat.
    for (int j : {0, 57, 99}) {
        EXPECT_FLOAT_EQ(field.height(49, j), std::pow(3.0f, 0.8f));
        EXPECT_FLOAT_EQ(field.height(48, j), std::pow(2.0f, 0.8f));
        EXPECT_FLOAT_EQ(field.height(47, j), 1.0f);
        EXPECT_EQ(field.height(46, j), 0.0f);
        EXPECT_EQ(field.height(0, j), 0.0f);
    }
    const Vector newest = field.point(49, 99);
    EXPECT_NEAR(newest.x, 1.92f, 1e-6);
    EXPECT_NEAR(newest.z, 1.96f, 1e-6);
    EXPECT_FLOAT_EQ(newest.y, std::pow(3.0f, 0.8f));
    EXPECT_NEAR(field.point(0, 0).x, -2.0f, 1e-6);
    EXPECT_NEAR(field.point(0, 0).z, -2.0f, 1e-6);

    // 79 steps bring the first read to row 1, beside the oldest row.
    WaterfallField edge(kEdge);
    FixedSteps edgeSteps;
    g_reads = 0;
    edge.advance(edgeSteps, 0.03975f, countingSpectrum);
    ASSERT_EQ(g_reads, 79);
    EXPECT_FLOAT_EQ(edge.height(1, 10), 1.0f);
    EXPECT_EQ(edge.height(0, 10), 0.0f);
    EXPECT_FLOAT_EQ(edge.height(79, 10), std::pow(79.0f, 0.7f));
    EXPECT_NEAR(edge.point(79, 0).x, 1.95f, 1e-6);
}

TEST(WaterfallField, NegativeBandsDoNotPoisonTheField) {
    WaterfallField field(kEdge);
    FixedSteps steps;
    field.advance(steps, 0.0006f, faultySpectrum);
    EXPECT_EQ(field.height(79, 1), 0.0f);
    EXPECT_FLOAT_EQ(field.height(79, 0), std::pow(0.25f, 0.7f));
}
