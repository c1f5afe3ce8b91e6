// Fixed steps from progress: the strict rule, the carried remainder, and
// progress that goes back.
#include <gtest/gtest.h>

#include "toolkit/fixed_steps.h"

TEST(FixedSteps, StepsOnlyForMoreThanAStepAndCarriesTheRest) {
    struct Call {
        float progress;
        int due;
    };
    const Call calls[] = {
        {0.001f, 0},   // exactly one step's worth waits
        {0.0015f, 1},  // now more than one: one step, 0.0005 left
        {0.0015f, 0},  // no progress, nothing due
        {0.0049f, 3},
        {0.0009f, 0},  // back by 0.004: pending falls below zero...
        {0.0049f, 0},  // ...and comes back to where it was
        {0.0051f, 1},
    };
    FixedSteps steps;
    for (const Call& c : calls) {
        EXPECT_EQ(steps.take(c.progress, 0.001f), c.due) << "at " << c.progress;
        EXPECT_EQ(steps.last, c.progress);
        EXPECT_LE(steps.pending, 0.001f) << "never more than a step is left pending";
    }
}
