// The ribbon ladder's loudness-driven phase steps and its fade.
#include <gtest/gtest.h>

#include <cmath>

#include "scenes/ribbon_ladder_effect.h"
#include "toolkit/show_state.h"

TEST(LadderPhase, SilenceHoldsThePhaseLoudnessDrivesIt) {
    const ShowState show;
    const RibbonLadderState& s = show.ribbonLadder;
    for (int frame = 1; frame <= 200; ++frame) RibbonLadderEffect::advancePhase(frame * 0.0005f, 0.0f);
    EXPECT_EQ(s.phase, 0.0f) << "silent music leaves the ribbons' swirl standing";
    EXPECT_NEAR(s.steps.last, 0.1f, 1e-6);

    // Past the start-in (t > 0.011) each 0.0005 of t is one step of
    // (0.0011 level)^1.05, however the frames fall.
    const float step = std::pow(0.0011f * 1000.0f, 1.05f);
    const float before = s.phase;
    for (int frame = 1; frame <= 100; ++frame) RibbonLadderEffect::advancePhase(0.1f + frame * 0.0002f, 1000.0f);
    EXPECT_NEAR(s.phase - before, 40 * step, 1.01f * step);
}

TEST(LadderPhase, StartInHoldsThePhaseAtTheBeginning) {
    const ShowState show;
    RibbonLadderEffect::advancePhase(0.0f, 5000.0f);
    RibbonLadderEffect::advancePhase(0.0006f, 5000.0f);
    // a0 is sin(0.0006/0.011 * pi/2)^2 = 0.0073, so the step is small but not 0.
    const float a0 = std::pow(std::sin(0.0006f / 0.011f * 1.570796f), 2.0f);
    EXPECT_NEAR(show.ribbonLadder.phase, std::pow(5.5f, 1.05f) * a0, 1e-5);
}

TEST(LadderEnvelope, RisesOverATenthFallsOverAHundredth) {
    struct Case { float p, e; };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.05f, 0.5f}, Case{0.1f, 1.0f}, Case{0.5f, 1.0f},
                         Case{0.995f, 0.5f}, Case{1.0f, 0.0f}}) {
        EXPECT_NEAR(RibbonLadderEffect::envelope(c.p), c.e, 1e-4) << "p " << c.p;
    }
}
